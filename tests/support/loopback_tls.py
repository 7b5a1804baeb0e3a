"""TLS server core shared by the loopback test servers (standard library only).

Both tests/support/loopback_https_server.py and the authority simulator of
tests/simulator build on it: a threaded HTTP server on 127.0.0.1 that runs the
TLS handshake in each request's own thread, so a silent client never blocks
the accepting loop, and a context that asks for a client certificate issued
by the given CA.
"""
import http.server
import os
import signal
import socketserver
import ssl
import sys
import threading
import time


def server_context(cert, key, ca, client_optional=False):
    """TLS 1.2 or 1.3, the server certificate, client certificates from `ca`."""
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    ctx.load_verify_locations(ca)
    ctx.verify_mode = ssl.CERT_OPTIONAL if client_optional else ssl.CERT_REQUIRED
    return ctx


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    handshake_timeout = 30

    def __init__(self, context, handler, port=0):
        self.context = context
        super().__init__(("127.0.0.1", port), handler)

    def finish_request(self, request, client_address):
        request.settimeout(self.handshake_timeout)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        except (ssl.SSLError, OSError):
            pass
        finally:
            try:
                tls.close()
            except OSError:
                pass


def start_in_background(*servers):
    for srv in servers:
        threading.Thread(target=srv.serve_forever, daemon=True).start()


def wait_until_stopped(lifetime, watch_stdin=True):
    """Blocks until the lifetime ends (0 = no limit), SIGTERM arrives or, with
    `watch_stdin`, standard input closes; then ends the process at once."""
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    deadline = time.time() + lifetime if lifetime > 0 else None
    while deadline is None or time.time() < deadline:
        if watch_stdin:
            if sys.stdin.read(1) == "":
                break
        else:
            time.sleep(0.5 if deadline is None else min(0.5, max(0.0, deadline - time.time())))
    os._exit(0)
