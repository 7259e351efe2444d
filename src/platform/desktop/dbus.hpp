#pragma once
// A small wrapper over libdbus for the game's few uses of the session bus (desktop
// notifications, the desktop portal's file chooser). Nothing here waits on the bus without a
// deadline: the connection says Hello without awaiting the answer, replies and signals are read
// by Dispatch, which the frame loop calls and which returns at once, every call has a deadline
// of its own, and the only waits (Await, Flush) end at theirs, or sooner when asked to stop, so a
// bus that takes connections and never answers costs at most that long.
#include <dbus/dbus.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::desktop::dbus {

// The session bus's address from the environment, never by autolaunching one: a headless run
// must not start a bus. "" when there is none, or when it was hidden (HideSessionBus). `env`
// reads a variable (std::getenv by default).
std::string SessionBusAddress(const std::function<const char*(const char*)>& env = {});

// What the environment names as the session bus once it is hidden: an address of no known kind,
// which libdbus refuses at once (an empty or missing one would send it looking elsewhere).
inline constexpr const char* kHiddenBus = "disabled:";
// Hides the session bus from the rest of the run: from SessionBusAddress and from the libraries
// that read the environment themselves (SDL's own D-Bus use, which waits on a Hello without a
// limit), and from programs started later. Changes the environment: call it before any other
// thread runs.
void HideSessionBus();

// Seconds of a steady real-time clock: for waits outside the frame loop, whose clock stands
// still while nothing steps it.
double SteadySeconds();

// Owns one reference to a message.
class Message {
 public:
  Message() = default;
  explicit Message(DBusMessage* adopted) : msg_(adopted) {}
  Message(Message&& o) noexcept : msg_(o.msg_) { o.msg_ = nullptr; }
  Message& operator=(Message&& o) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();

  static Message MethodCall(const char* destination, const char* path, const char* interface, const char* method);
  DBusMessage* get() const { return msg_; }
  explicit operator bool() const { return msg_ != nullptr; }
  bool IsError() const;
  std::string ErrorName() const;

 private:
  DBusMessage* msg_ = nullptr;
};

// Appends arguments in order. A string that is not valid UTF-8 goes as "" and clears ok(): the
// bus drops a connection that sends one.
class Writer {
 public:
  explicit Writer(Message& m);
  Writer& String(const std::string& s);
  Writer& ObjectPath(const std::string& s);
  Writer& Uint32(uint32_t v);
  Writer& Int32(int32_t v);
  Writer& Bool(bool v);
  // Containers: open, fill, close. `signature` is the contents' (array, variant) signature.
  Writer& OpenArray(const char* signature);
  Writer& OpenStruct();
  Writer& OpenDictEntry();
  Writer& OpenVariant(const char* signature);
  Writer& Close();
  // One "{sv}" entry of a dictionary being written: the key, then the value through `value`.
  Writer& Entry(const char* key, const char* signature, const std::function<void(Writer&)>& value);
  bool ok() const { return ok_; }

 private:
  DBusMessageIter* Top() { return &stack_.back(); }
  std::vector<DBusMessageIter> stack_;
  bool ok_ = true;
};

// Reads arguments in order; a value of another type than asked reads as nullopt.
class Reader {
 public:
  explicit Reader(const Message& m);
  explicit Reader(DBusMessageIter it) : it_(it) {}
  int Type() const;
  std::optional<std::string> String();  // a string or an object path
  std::optional<uint32_t> Uint32();
  std::optional<bool> Bool();
  // Into a container (array, struct, variant, dict entry); the outer reader moves past it.
  std::optional<Reader> Recurse();
  bool AtEnd() const { return Type() == DBUS_TYPE_INVALID; }
  void Next();

 private:
  DBusMessageIter it_{};
  bool valid_ = true;
};

class Connection {
 public:
  using ReplyFn = std::function<void(const Message& reply)>;  // an empty Message when the call timed out
  using SignalFn = std::function<void(const Message& signal)>;
  using Clock = std::function<double()>;  // seconds, for the calls' deadlines

  // A private connection to `address` that has sent its Hello; null when the address is empty
  // or cannot be opened. `clock` defaults to the engine's real-time clock.
  static std::unique_ptr<Connection> Open(const std::string& address, Clock clock = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The bus's name for this connection ("" until the Hello's answer has been read).
  const std::string& UniqueName() const { return unique_; }
  // The bus went away or refused the Hello: nothing more will arrive.
  bool Broken() const { return broken_; }

  // Sends a method call whose answer is handed to `done` from Dispatch: the reply, an error
  // reply, or an empty message when none came within `timeoutSeconds`. False when it could not
  // be sent (and `done` is not called).
  bool Call(Message call, double timeoutSeconds, ReplyFn done);
  // Sends a message that expects no answer.
  bool Send(Message msg);
  // Signals of `interface`.`member` sent on `path` reach `fn` from Dispatch; asks the bus to
  // route them here (without awaiting its answer). Returns an id for Unsubscribe.
  int Subscribe(const std::string& path, const std::string& interface, const std::string& member, SignalFn fn);
  void Unsubscribe(int id);

  // Reads and writes what the socket allows without waiting, then runs the callbacks due:
  // replies, signals, and the timeouts of calls whose deadline has passed.
  void Dispatch();
  // Dispatches, waiting on the socket in short steps, until `done` holds (true), or until
  // `timeoutSeconds` have passed by the connection's clock, the bus went away or `stop` holds
  // (false). For a one-shot user outside the frame loop; the frame loop calls Dispatch.
  bool Await(const std::function<bool()>& done, double timeoutSeconds, const std::function<bool()>& stop = {});
  // Writes out everything queued, for a one-shot sender about to close: Await with nothing left
  // to send. A bus that has not taken it within `timeoutSeconds` keeps it. Flush(0) writes what
  // the socket takes now and never waits.
  bool Flush(double timeoutSeconds, const std::function<bool()>& stop = {});
  // Await the Hello's answer: true once the bus has named this connection.
  bool AwaitHello(double timeoutSeconds, const std::function<bool()>& stop = {});

  DBusConnection* raw() const { return conn_; }

 private:
  Connection(DBusConnection* c, Clock clock);
  static DBusHandlerResult Filter(DBusConnection*, DBusMessage* msg, void* self);
  static std::string MatchRule(const std::string& path, const std::string& interface, const std::string& member);

  struct Pending {
    DBusPendingCall* call = nullptr;
    double deadline = 0;
    ReplyFn done;
  };
  struct Subscription {
    int id = 0;
    std::string path, interface, member;
    SignalFn fn;
  };

  DBusConnection* conn_ = nullptr;
  Clock clock_;
  std::string unique_;
  bool broken_ = false;
  std::vector<Pending> pending_;
  std::vector<Subscription> subscriptions_;
  int nextId_ = 1;
};

}  // namespace platform::desktop::dbus
