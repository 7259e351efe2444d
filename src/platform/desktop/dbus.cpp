/*
 * Talks to a D-Bus session bus through libdbus without a main loop of its own. Open queues the
 * Hello and returns; replies, signals and call deadlines are then worked off inside Dispatch,
 * which the caller must keep running, either directly or through Await. Call records a Pending and
 * Subscribe a Subscription, and Dispatch matches incoming traffic against those two lists and runs
 * the callbacks on the calling thread. Once broken_ is set it stays set: new calls are refused and
 * waiting ones end with an empty Message. Writer and Reader walk a message's arguments with
 * libdbus iterators, turning failures into a flag or a nullopt.
 */
#include "platform/desktop/dbus.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/log.hpp"
#include "engine/time.hpp"

namespace platform::desktop::dbus {

namespace {
// The bus answers a Hello at once; one that has not in this long is not going to.
constexpr double kHelloSeconds = 10;
// How long one wait on the socket may last before the deadline and the stop are looked at again.
constexpr double kWaitStepSeconds = 0.05;
}  // namespace

// Tries the explicit variable first, then the socket at its usual place in the runtime folder. An
// empty variable counts as missing, but the hidden marker returns "" at once, so hiding the bus
// also shuts off the fallback.
std::string SessionBusAddress(const std::function<const char*(const char*)>& envIn) {
  auto env = envIn ? envIn : [](const char* name) -> const char* { return std::getenv(name); };
  if (const char* a = env("DBUS_SESSION_BUS_ADDRESS"); a && *a) return std::strcmp(a, kHiddenBus) == 0 ? "" : a;
  if (const char* run = env("XDG_RUNTIME_DIR"); run && run[0] == '/') {
    std::string path = std::string(run) + "/bus";
    // The name alone proves nothing, so the path must be an existing socket: with
    // XDG_RUNTIME_DIR=/run/user/1000 and a socket there, the result is
    // "unix:path=/run/user/1000/bus".
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
  }
  return "";
}

void HideSessionBus() { setenv("DBUS_SESSION_BUS_ADDRESS", kHiddenBus, 1); }

// The clock's epoch is arbitrary, so only differences between two readings mean anything.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- Message

Message& Message::operator=(Message&& o) noexcept {
  // The reference held before is dropped first, and the source is left empty so that its
  // destructor does not release the adopted one. Self-assignment must skip this, or the message
  // would be released and then kept.
  if (this != &o) {
    if (msg_) dbus_message_unref(msg_);
    msg_ = o.msg_;
    o.msg_ = nullptr;
  }
  return *this;
}

Message::~Message() {
  if (msg_) dbus_message_unref(msg_);
}

Message Message::MethodCall(const char* destination, const char* path, const char* interface, const char* method) {
  // libdbus returns null when it cannot allocate; the resulting empty Message is refused later by
  // Call and Send and makes a Writer start out not ok.
  return Message(dbus_message_new_method_call(destination, path, interface, method));
}

bool Message::IsError() const { return msg_ && dbus_message_get_type(msg_) == DBUS_MESSAGE_TYPE_ERROR; }

std::string Message::ErrorName() const {
  const char* n = msg_ ? dbus_message_get_error_name(msg_) : nullptr;
  return n ? n : "";
}

// ---- Writer

Writer::Writer(Message& m) {
  // The bottom level is the message's own argument list; each open container adds a level, and
  // values go to the top one.
  stack_.emplace_back();
  if (m) {
    dbus_message_iter_init_append(m.get(), Top());
  } else {
    ok_ = false;
  }
}

// A bad string still appends "" so that the arguments after it would keep their places, but ok_
// turns false and later values are no longer appended. The caller must check ok() before sending.
Writer& Writer::String(const std::string& s) {
  if (!ok_) return *this;
  // The search for a NUL is needed because the UTF-8 check stops at the first one: "ab\0cd" would
  // otherwise pass as "ab".
  const bool valid = s.find('\0') == std::string::npos && dbus_validate_utf8(s.c_str(), nullptr);
  const char* p = valid ? s.c_str() : "";
  ok_ = dbus_message_iter_append_basic(Top(), DBUS_TYPE_STRING, &p) && valid;
  return *this;
}

Writer& Writer::ObjectPath(const std::string& s) {
  // Unlike String, nothing is appended in place of a bad path, as an empty string is not a valid
  // object path either.
  if (!dbus_validate_path(s.c_str(), nullptr)) {
    ok_ = false;
    return *this;
  }
  const char* p = s.c_str();
  ok_ = ok_ && dbus_message_iter_append_basic(Top(), DBUS_TYPE_OBJECT_PATH, &p);
  return *this;
}

Writer& Writer::Uint32(uint32_t v) {
  dbus_uint32_t x = v;
  ok_ = ok_ && dbus_message_iter_append_basic(Top(), DBUS_TYPE_UINT32, &x);
  return *this;
}

Writer& Writer::Int32(int32_t v) {
  dbus_int32_t x = v;
  ok_ = ok_ && dbus_message_iter_append_basic(Top(), DBUS_TYPE_INT32, &x);
  return *this;
}

Writer& Writer::Bool(bool v) {
  // libdbus reads a boolean through a pointer to its own wider type, so the address of a C++ bool
  // must not be passed.
  dbus_bool_t x = v ? TRUE : FALSE;
  ok_ = ok_ && dbus_message_iter_append_basic(Top(), DBUS_TYPE_BOOLEAN, &x);
  return *this;
}

Writer& Writer::OpenArray(const char* signature) {
  DBusMessageIter sub;
  ok_ = ok_ && dbus_message_iter_open_container(Top(), DBUS_TYPE_ARRAY, signature, &sub);
  stack_.push_back(sub);
  return *this;
}

Writer& Writer::OpenStruct() {
  DBusMessageIter sub;
  ok_ = ok_ && dbus_message_iter_open_container(Top(), DBUS_TYPE_STRUCT, nullptr, &sub);
  stack_.push_back(sub);
  return *this;
}

Writer& Writer::OpenDictEntry() {
  DBusMessageIter sub;
  ok_ = ok_ && dbus_message_iter_open_container(Top(), DBUS_TYPE_DICT_ENTRY, nullptr, &sub);
  stack_.push_back(sub);
  return *this;
}

Writer& Writer::OpenVariant(const char* signature) {
  DBusMessageIter sub;
  ok_ = ok_ && dbus_message_iter_open_container(Top(), DBUS_TYPE_VARIANT, signature, &sub);
  stack_.push_back(sub);
  return *this;
}

Writer& Writer::Close() {
  // Two levels mean one open container. With one level left, there is just the message itself,
  // which cannot be closed, so an extra Close marks the writer as failed.
  if (stack_.size() < 2) {
    ok_ = false;
    return *this;
  }
  // Copied and popped first, so that Top() is the parent, which libdbus needs to finish the child.
  DBusMessageIter sub = stack_.back();
  stack_.pop_back();
  // A container that failed to open must be abandoned, not closed.
  if (ok_)
    ok_ = dbus_message_iter_close_container(Top(), &sub);
  else
    dbus_message_iter_abandon_container_if_open(Top(), &sub);
  return *this;
}

// Must be called while an array of "{sv}" is open. The first Close ends the variant and the second
// the entry, inner before outer.
Writer& Writer::Entry(const char* key, const char* signature, const std::function<void(Writer&)>& value) {
  OpenDictEntry();
  String(key);
  OpenVariant(signature);
  if (value) value(*this);
  Close();
  return Close();
}

// ---- Reader

Reader::Reader(const Message& m) {
  // A message without arguments makes the init fail too, so such a reader is at its end from the
  // start.
  valid_ = m && dbus_message_iter_init(m.get(), &it_);
}

int Reader::Type() const {
  if (!valid_) return DBUS_TYPE_INVALID;
  return dbus_message_iter_get_arg_type(const_cast<DBusMessageIter*>(&it_));
}

// A mismatch does not advance the reader, so the same argument can still be read as another type
// or skipped with Next. The text is copied, since libdbus's pointer belongs to the message.
std::optional<std::string> Reader::String() {
  const int t = Type();
  if (t != DBUS_TYPE_STRING && t != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
  const char* s = nullptr;
  dbus_message_iter_get_basic(&it_, &s);
  Next();
  return std::string(s ? s : "");
}

std::optional<uint32_t> Reader::Uint32() {
  if (Type() != DBUS_TYPE_UINT32) return std::nullopt;
  dbus_uint32_t v = 0;
  dbus_message_iter_get_basic(&it_, &v);
  Next();
  return v;
}

std::optional<bool> Reader::Bool() {
  if (Type() != DBUS_TYPE_BOOLEAN) return std::nullopt;
  dbus_bool_t v = FALSE;
  dbus_message_iter_get_basic(&it_, &v);
  Next();
  return v != FALSE;
}

std::optional<Reader> Reader::Recurse() {
  const int t = Type();
  if (t != DBUS_TYPE_ARRAY && t != DBUS_TYPE_STRUCT && t != DBUS_TYPE_VARIANT && t != DBUS_TYPE_DICT_ENTRY)
    return std::nullopt;
  DBusMessageIter sub;
  // The inner iterator is taken before the outer one moves on, so the two can be read
  // independently afterwards.
  dbus_message_iter_recurse(&it_, &sub);
  Next();
  return Reader(sub);
}

void Reader::Next() {
  // Past the last argument the reader turns invalid, and Type then reports the end instead of
  // touching the iterator.
  if (valid_ && !dbus_message_iter_next(&it_)) valid_ = false;
}

// ---- Connection

Connection::Connection(DBusConnection* c, Clock clock) : conn_(c), clock_(std::move(clock)) {
  // Await measures its time-out with this clock as well, so a caller that waits outside the frame
  // loop needs to pass one that advances by itself.
  if (!clock_) clock_ = [] { return engine::Time::realtimeSinceStartup; };
}

std::unique_ptr<Connection> Connection::Open(const std::string& address, Clock clock) {
  if (address.empty()) return nullptr;
  DBusError err;
  dbus_error_init(&err);
  // Private, not shared with other libdbus users in the process: the destructor closes it, which
  // libdbus allows for private connections only.
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
  if (!c) {
    engine::Log::Info(std::string("the session bus cannot be reached: ") + (err.message ? err.message : address));
    dbus_error_free(&err);
    return nullptr;
  }
  // The game decides when to end, not a bus that goes away.
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  std::unique_ptr<Connection> conn(new Connection(c, std::move(clock)));
  if (!dbus_connection_add_filter(c, &Connection::Filter, conn.get(), nullptr)) return nullptr;
  // The Hello goes first on the socket and the bus answers it before it reads anything after,
  // so calls may follow at once; only the unique name waits for its answer.
  Connection* self = conn.get();
  // The raw self pointer is sound because the callback lives in this connection's own pending_
  // list, which the destructor drops without running it.
  const bool sent = conn->Call(Message::MethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"),
                               kHelloSeconds, [self](const Message& reply) {
                                 Reader r(reply);
                                 auto name = reply && !reply.IsError() ? r.String() : std::nullopt;
                                 // An empty reply (no answer in time), an error reply and a
                                 // missing name all end here: without a name the connection is of
                                 // no use.
                                 if (!name || name->empty()) {
                                   self->broken_ = true;
                                   return;
                                 }
                                 self->unique_ = *name;
                                 // The Hello was sent by hand rather than through
                                 // dbus_bus_register, so libdbus has to be told the name it would
                                 // otherwise have stored itself.
                                 dbus_bus_set_unique_name(self->conn_, name->c_str());
                               });
  if (!sent) return nullptr;
  return conn;
}

Connection::~Connection() {
  // Calls still waiting are cancelled and their callbacks never run, so an owner must not count on
  // a final answer when it destroys the connection.
  for (auto& p : pending_) {
    dbus_pending_call_cancel(p.call);
    dbus_pending_call_unref(p.call);
  }
  pending_.clear();
  dbus_connection_remove_filter(conn_, &Connection::Filter, this);
  dbus_connection_close(conn_);
  dbus_connection_unref(conn_);
}

// True means queued, not delivered: the bytes may leave in a later Dispatch, Await or Flush.
bool Connection::Call(Message call, double timeoutSeconds, ReplyFn done) {
  if (!call || broken_) return false;
  DBusPendingCall* pc = nullptr;
  // libdbus's own timeouts need a main loop to fire; the deadline is kept here instead.
  if (!dbus_connection_send_with_reply(conn_, call.get(), &pc, DBUS_TIMEOUT_INFINITE) || !pc) return false;
  // A negative time-out counts as 0, which makes the call due at the next Dispatch.
  pending_.push_back({pc, clock_() + std::max(0.0, timeoutSeconds), std::move(done)});
  return true;
}

bool Connection::Send(Message msg) {
  if (!msg || broken_) return false;
  // Tells the receiver not to answer, as no Pending would be there to take the reply.
  dbus_message_set_no_reply(msg.get(), TRUE);
  return dbus_connection_send(conn_, msg.get(), nullptr);
}

// Subscribe and Unsubscribe both build their rule here, because the bus removes a match only when
// the rule is equal to the one added.
std::string Connection::MatchRule(const std::string& path, const std::string& interface, const std::string& member) {
  return "type='signal',interface='" + interface + "',member='" + member + "',path='" + path + "'";
}

int Connection::Subscribe(const std::string& path, const std::string& interface, const std::string& member,
                          SignalFn fn) {
  // Checked names cannot contain a quote that would break the rule's text. A bad one returns 0,
  // which is never a real id, since those count up from 1.
  if (!dbus_validate_path(path.c_str(), nullptr) || !dbus_validate_interface(interface.c_str(), nullptr) ||
      !dbus_validate_member(member.c_str(), nullptr))
    return 0;
  Message add = Message::MethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
  Writer(add).String(MatchRule(path, interface, member));
  Send(std::move(add));
  const int id = nextId_++;
  subscriptions_.push_back({id, path, interface, member, std::move(fn)});
  return id;
}

void Connection::Unsubscribe(int id) {
  auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [id](const auto& s) { return s.id == id; });
  // An unknown id, including the 0 of a failed Subscribe, is ignored.
  if (it == subscriptions_.end()) return;
  Message remove = Message::MethodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RemoveMatch");
  Writer(remove).String(MatchRule(it->path, it->interface, it->member));
  Send(std::move(remove));
  // Emptied rather than erased: Dispatch may be walking the list.
  it->fn = nullptr;
}

// Runs inside dbus_connection_dispatch for each incoming message. Signals are compared with the
// subscriptions here; replies are left to libdbus, which completes their pending calls.
DBusHandlerResult Connection::Filter(DBusConnection*, DBusMessage* msg, void* data) {
  auto* self = static_cast<Connection*>(data);
  if (dbus_message_get_type(msg) != DBUS_MESSAGE_TYPE_SIGNAL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  if (dbus_message_is_signal(msg, DBUS_INTERFACE_LOCAL, "Disconnected")) {
    self->broken_ = true;
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  const char* path = dbus_message_get_path(msg);
  const char* interface = dbus_message_get_interface(msg);
  const char* member = dbus_message_get_member(msg);
  if (!path || !interface || !member) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  // By index: a handler may subscribe more.
  for (size_t i = 0; i < self->subscriptions_.size(); ++i) {
    const Subscription& s = self->subscriptions_[i];
    if (!s.fn || s.path != path || s.interface != interface || s.member != member) continue;
    // Copied before the call: a handler that subscribes may move the vector's storage, and one
    // that unsubscribes itself empties the stored function while it is running.
    SignalFn fn = s.fn;
    // Message releases one reference when it ends, so it is given one of its own and libdbus keeps
    // the other.
    Message m(dbus_message_ref(msg));
    fn(m);
  }
  // Reported as not handled even after a match, so that other filters on the connection can still
  // see the signal.
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void Connection::Dispatch() {
  if (!broken_ && !dbus_connection_read_write(conn_, 0)) broken_ = true;
  // Runs even when the connection has just broken, so messages that arrived before the loss are
  // still handed on.
  while (dbus_connection_dispatch(conn_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  // Emptied subscriptions are removed here, after the loop above has finished walking the list
  // through Filter.
  std::erase_if(subscriptions_, [](const Subscription& s) { return !s.fn; });
  if (!dbus_connection_get_is_connected(conn_)) broken_ = true;

  // Answers and deadlines; a callback may make new calls, which wait for the next Dispatch.
  const double now = clock_();
  // Due calls are moved out before any callback runs, because a callback may call Call, which
  // appends to pending_ and would invalidate the iterator.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (dbus_pending_call_get_completed(it->call) || now >= it->deadline || broken_) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) {
    Message reply;
    // A reply that has arrived wins over a passed deadline: if both are found in the same
    // Dispatch, the callback still gets the answer. Otherwise the call is cancelled, so a late
    // answer is dropped, and the callback gets an empty Message.
    if (dbus_pending_call_get_completed(p.call))
      reply = Message(dbus_pending_call_steal_reply(p.call));
    else
      dbus_pending_call_cancel(p.call);
    dbus_pending_call_unref(p.call);
    if (p.done) p.done(reply);
  }
}

bool Connection::Await(const std::function<bool()>& done, double timeoutSeconds, const std::function<bool()>& stop) {
  const double deadline = clock_() + std::max(0.0, timeoutSeconds);
  for (;;) {
    // Dispatching comes before the checks, so a time-out of 0 still makes one full pass, and a
    // condition met just as the bus went away counts as success.
    Dispatch();
    if (done()) return true;
    if (broken_ || (stop && stop())) return false;
    const double left = deadline - clock_();
    if (left <= 0) return false;
    // libdbus waits on the socket again after a signal, for as long as it was asked: the steps
    // are kept short so that a stop is heard and the deadline kept. Nothing to read is no error.
    const int ms = static_cast<int>(std::ceil(std::min(left, kWaitStepSeconds) * 1000));
    if (!dbus_connection_read_write(conn_, ms)) broken_ = true;
  }
}

bool Connection::Flush(double timeoutSeconds, const std::function<bool()>& stop) {
  return Await([this] { return !dbus_connection_has_messages_to_send(conn_); }, timeoutSeconds, stop);
}

bool Connection::AwaitHello(double timeoutSeconds, const std::function<bool()>& stop) {
  // A refused or unanswered Hello sets broken_, so this can return false well before its own
  // time-out.
  return Await([this] { return !unique_.empty(); }, timeoutSeconds, stop);
}

}  // namespace platform::desktop::dbus
