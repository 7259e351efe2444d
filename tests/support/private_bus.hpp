#pragma once
// A private session bus for one test (dbus-daemon, as Debian's dbus-daemon package installs it)
// and stand-ins for the desktop's services on connections of their own, so the real messages
// are exchanged.
#include <dbus/dbus.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class PrivateBus {
 public:
  PrivateBus() {
    FILE* p = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!p) return;
    char line[512];
    if (fgets(line, sizeof line, p)) address_ = Trim(line);
    if (fgets(line, sizeof line, p)) pid_ = atoi(line);
    pclose(p);
    if (pid_ <= 0) address_.clear();
  }
  ~PrivateBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  // "" when dbus-daemon is not installed.
  const std::string& address() const { return address_; }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string address_;
  int pid_ = 0;
};

// Owns a well-known name on the bus and answers what it is asked through `onCall`: from Serve,
// or from a thread of its own (ServeInBackground) for a caller that blocks on its answer.
class FakeService {
 public:
  FakeService(const std::string& address, const char* name) {
    DBusError err;
    dbus_error_init(&err);
    conn_ = dbus_connection_open_private(address.c_str(), &err);
    if (conn_ && dbus_bus_register(conn_, &err) &&
        dbus_bus_request_name(conn_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
      ok_ = true;
    dbus_error_free(&err);
  }
  ~FakeService() {
    StopServing();
    if (!conn_) return;
    dbus_connection_close(conn_);
    dbus_connection_unref(conn_);
  }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;
  bool ok() const { return ok_; }
  DBusConnection* conn() const { return conn_; }

  // Reads for up to `ms` milliseconds (waiting on the socket, not sleeping) and answers.
  void Serve(int ms) {
    dbus_connection_read_write(conn_, ms);
    while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
      if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::string(dbus_message_get_interface(m) ? dbus_message_get_interface(m) : "") + "." +
                         dbus_message_get_member(m));
        if (onCall) onCall(m);
        called_.notify_all();
      }
      dbus_message_unref(m);
    }
    dbus_connection_flush(conn_);
  }
  // Serves until StopServing (or the end of the service); `onCall` runs on that thread, under
  // the lock Calls() takes.
  void ServeInBackground() {
    serving_ = true;
    thread_ = std::thread([this] {
      while (serving_) Serve(10);
    });
  }
  void StopServing() {
    serving_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // The methods called so far, as "interface.member".
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Serves (or, served in the background, waits) until `n` calls have come, five seconds at most.
  bool AwaitCalls(size_t n) {
    if (!thread_.joinable()) {
      for (int i = 0; i < 500 && Calls().size() < n; ++i) Serve(10);
      return Calls().size() >= n;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return called_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= n; });
  }
  // Replies to `call` with no arguments, or with what `fill` appends.
  void Reply(DBusMessage* call, const std::function<void(DBusMessage*)>& fill = {}) {
    DBusMessage* reply = dbus_message_new_method_return(call);
    if (fill) fill(reply);
    dbus_connection_send(conn_, reply, nullptr);
    dbus_message_unref(reply);
  }

  std::function<void(DBusMessage*)> onCall;

 private:
  DBusConnection* conn_ = nullptr;
  bool ok_ = false;
  mutable std::mutex mutex_;
  std::condition_variable called_;
  std::vector<std::string> calls_;
  std::atomic<bool> serving_{false};
  std::thread thread_;
};

}  // namespace testsupport
