/*
 * Maps each dependency status to a constant string, which the caller must not free.
 */
#include "platform/analytics.hpp"

namespace platform {

const char* DependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators, which then reads as the catch-all.
  return "UnavailableOther";
}

}  // namespace platform
