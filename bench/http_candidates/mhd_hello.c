/* One trivial JSON endpoint on libmicrohttpd (epoll, a pool of polling threads). Only for
 * comparing HTTP libraries. */
#include <microhttpd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Serves a fixed health reply from the library's polling threads, which call Answer for each
   request while main only starts the daemon and waits to stop it. */
static const char kBody[] = "{\"status\":\"ok\"}";

static enum MHD_Result Answer(void* cls, struct MHD_Connection* c, const char* url, const char* method,
                              const char* version, const char* data, size_t* size, void** state) {
  (void)cls; (void)version; (void)data; (void)size;
  /* The library calls once with the headers, before any reply is due; the non-null marker, never
     dereferenced, lets the next call for this request through. */
  if (*state == NULL) { *state = (void*)1; return MHD_YES; }
  /* MHD_NO closes the connection, so another path gets no 404. */
  if (strcmp(method, "GET") != 0 || strcmp(url, "/v1/health") != 0) return MHD_NO;
  /* Minus one drops the terminating NUL: 15 bytes of 16. Persistent means neither copied nor
     freed, so the buffer must be static. */
  struct MHD_Response* r = MHD_create_response_from_buffer(sizeof kBody - 1, (void*)kBody, MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(r, "Content-Type", "application/json");
  enum MHD_Result ok = MHD_queue_response(c, MHD_HTTP_OK, r);
  /* Releases only this reference; the queued reply holds its own. */
  MHD_destroy_response(r);
  return ok;
}

int main(int argc, char** argv) {
  unsigned port = argc > 1 ? (unsigned)atoi(argv[1]) : 18081;
  unsigned threads = argc > 2 ? (unsigned)atoi(argv[2]) : 8;
  struct MHD_Daemon* d = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TCP_FASTOPEN, (uint16_t)port, NULL, NULL,
                                          &Answer, NULL, MHD_OPTION_THREAD_POOL_SIZE, threads,
                                          MHD_OPTION_CONNECTION_TIMEOUT, 5u, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
                                          MHD_OPTION_END);
  if (!d) return 1;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, NULL);
  int sig;
  sigwait(&set, &sig);
  MHD_stop_daemon(d);
  return 0;
}
