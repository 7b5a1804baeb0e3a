#!/usr/bin/env python3
"""Loopback HTTPS server for the transport tests (standard library only).

Listens on 127.0.0.1 only, on ports chosen by the system, and prints
"READY <https port> <proxy port>" once both are listening. TLS requires a
client certificate issued by --ca unless --client-optional is given.

Routes (any method):
  /echo...               200; body: request line, header lines, blank line, body
  /status/<code>         that status; 500 carries a SOAP 1.2 fault
  /r/<code>/<n>          <n> chained redirects with <code>, then /echo
  /ws/antigo.asmx        302 to the relative location "novo.asmx"
  /abs                   301 to the absolute https URL of /echo
  /silent                reads the request, then never answers
  /noread                never reads the request body
  /peer                  200; body: the client certificate subject, a line
                         break and the TLS version
  /files/<name>          200 with the bytes of <name> from --files
  /stats                 200; body: "connects=<n> auth=<last Proxy-Authorization>
                         grande=<bytes /grande sent last>"
  /grande/<n>[/tamanho]  200; a body of <n> bytes of empty elements, sent in
                         blocks until the client stops reading; with
                         "tamanho" its Content-Length first, else none

The proxy port speaks CONNECT; with --proxy-auth user:pass it answers 407 to a
CONNECT without the matching Basic credentials.
"""
import argparse
import base64
import http.server
import os
import select
import socket
import socketserver
import threading
import time

from loopback_tls import TlsServer, server_context, start_in_background, wait_until_stopped

STATS = {"connects": 0, "auth": "", "grande": 0}
STATS_LOCK = threading.Lock()

SOAP_FAULT = (
    '<?xml version="1.0" encoding="utf-8"?>'
    '<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">'
    "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
    '<soap:Reason><soap:Text xml:lang="pt">Falha simulada</soap:Text></soap:Reason>'
    "</soap:Fault></soap:Body></soap:Envelope>"
)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvoLoopback/1.0"

    def log_message(self, *args):
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _reply(self, code, body=b"", headers=None, ctype="text/plain; charset=utf-8"):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.close_connection = True

    def _big(self, size, announced):
        self.send_response(200)
        self.send_header("Content-Type", "application/soap+xml; charset=utf-8")
        if announced:
            self.send_header("Content-Length", str(size))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        block = b"<a/>" * 16384
        sent = 0
        with STATS_LOCK:
            STATS["grande"] = 0
        try:
            while sent < size:
                chunk = block[: size - sent]
                self.wfile.write(chunk)
                sent += len(chunk)
                with STATS_LOCK:
                    STATS["grande"] = sent
        except OSError:
            pass

    def _handle(self):
        if self.path.startswith("/noread"):
            time.sleep(60)  # never reads the request body
            return
        body = self._body()
        path = self.path
        parts = path.split("?")[0].strip("/").split("/")
        if parts[0] == "echo":
            head = "%s %s\n" % (self.command, path)
            for k, v in self.headers.items():
                head += "%s: %s\n" % (k, v)
            self._reply(200, head.encode("utf-8") + b"\n" + body)
        elif parts[0] == "status" and len(parts) > 1:
            code = int(parts[1])
            if code == 500:
                self._reply(500, SOAP_FAULT, ctype="application/soap+xml; charset=utf-8")
            else:
                self._reply(code, "status %d" % code)
        elif parts[0] == "r" and len(parts) > 2:
            code, n = int(parts[1]), int(parts[2])
            if n <= 0:
                self.path = "/echo"
                head = "%s /echo (after redirects)\n" % self.command
                for k, v in self.headers.items():
                    head += "%s: %s\n" % (k, v)
                self._reply(200, head.encode("utf-8") + b"\n" + body)
            else:
                self._reply(code, "hop %d" % n, {"Location": "/r/%d/%d" % (code, n - 1)})
        elif path == "/ws/antigo.asmx":
            self._reply(302, "moved", {"Location": "novo.asmx; charset=x"})
        elif path == "/ws/novo.asmx":
            self._reply(200, "novo %s\n\n" % self.command + body.decode("utf-8", "replace"))
        elif parts[0] == "abs":
            port = self.server.server_address[1]
            self._reply(301, "moved", {"Location": "https://127.0.0.1:%d/echo" % port})
        elif parts[0] == "silent":
            time.sleep(60)
        elif parts[0] == "peer":
            cert = self.connection.getpeercert() or {}
            subject = ",".join("%s=%s" % kv for rdn in cert.get("subject", ()) for kv in rdn)
            self._reply(200, "%s\n%s" % (subject, self.connection.version()))
        elif parts[0] == "files" and len(parts) > 1 and self.server.files:
            name = os.path.basename(parts[1])
            full = os.path.join(self.server.files, name)
            if os.path.isfile(full):
                with open(full, "rb") as f:
                    self._reply(200, f.read(), ctype="application/x-pkcs12")
            else:
                self._reply(404, "not found")
        elif parts[0] == "stats":
            with STATS_LOCK:
                self._reply(200, "connects=%d auth=%s grande=%d"
                            % (STATS["connects"], STATS["auth"], STATS["grande"]))
        elif parts[0] == "grande" and len(parts) > 1:
            self._big(int(parts[1]), len(parts) > 2 and parts[2] == "tamanho")
        else:
            self._reply(404, "not found")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle


class FileServer(TlsServer):
    def __init__(self, context, files):
        self.files = files
        super().__init__(context, Handler)


def pump(a, b):
    socks = [a, b]
    try:
        while True:
            ready, _, _ = select.select(socks, [], [], 30)
            if not ready:
                return
            for s in ready:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        return


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        conn.settimeout(30)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        method, target = head[0].split(" ")[:2]
        auth = ""
        for line in head[1:]:
            k, _, v = line.partition(":")
            if k.strip().lower() == "proxy-authorization":
                auth = v.strip()
        with STATS_LOCK:
            STATS["connects"] += 1
            STATS["auth"] = auth
        need = self.server.auth
        if need and auth != "Basic " + base64.b64encode(need.encode()).decode():
            conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                         b"Proxy-Authenticate: Basic realm=\"orvo\"\r\n"
                         b"Content-Length: 0\r\nConnection: close\r\n\r\n")
            return
        if method != "CONNECT":
            conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = target.rpartition(":")
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
        except OSError:
            conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        pump(conn, upstream)
        upstream.close()


class ProxyServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, auth):
        self.auth = auth
        super().__init__(("127.0.0.1", 0), ProxyHandler)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--ca", required=True)
    ap.add_argument("--client-optional", action="store_true")
    ap.add_argument("--proxy-auth", default="")
    ap.add_argument("--files", default="")
    ap.add_argument("--lifetime", type=float, default=120.0)
    args = ap.parse_args()

    ctx = server_context(args.cert, args.key, args.ca, args.client_optional)
    https = FileServer(ctx, args.files)
    proxy = ProxyServer(args.proxy_auth)
    start_in_background(https, proxy)
    print("READY %d %d" % (https.server_address[1], proxy.server_address[1]), flush=True)
    # Ends on its own should the test that started it die without stopping it.
    wait_until_stopped(args.lifetime)


if __name__ == "__main__":
    main()
