#pragma once
// The frame loop. One Step(dt): (1) input, each event delivered only once every behaviour
// waiting to start has had its Start, so none is reached unready, (2) Start of those the input
// built or woke, then Update of active behaviours in tree order, (3) every timed event due by
// the end of the frame - calls, routine wake-ups, tween starts and ends - earliest first, each
// at its own instant, ties in scheduling order, (4) per-frame tween updates, (5) deferred
// destroys and a pending scene load.
#include <cstdint>
#include <limits>
#include <string_view>

namespace engine {

class Node;

namespace Engine {
void Step(double realSeconds);
// Seconds of real time until the next timed event (0 when work is waiting for the next
// frame; infinity when nothing is pending).
double NextEventIn();
// Advances `realSeconds`, jumping from event to event: the same timed callbacks, at the same
// instants and in the same order, as stepping frame by frame.
void FastForward(double realSeconds);

// Destroys every node, forgets every pending call, and resets the clocks and input.
void Reset();

Node& SceneRoot();
Node& PersistentRoot();
// A node by path from the tree's top level ("Playing/Hand/S_8"), scene first, then the
// objects that survive loads; inactive nodes are found too.
Node* Find(std::string_view path);

size_t PendingEventCount();
constexpr double kNever = std::numeric_limits<double>::infinity();
}  // namespace Engine

}  // namespace engine
