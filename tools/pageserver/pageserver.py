#!/usr/bin/env python3
"""A small web server for the tests and the demo: serves one folder on 127.0.0.1 and prints
"port N" when it listens and one line per request ("GET /path 200"), so that a test can wait for
what the client fetched. A few paths of its own try the client's page view:
  /redirect?to=ADDRESS   302 to ADDRESS (a file: address, say)
  /big                   a page larger than any the client takes
  /status?code=N         an empty answer with that status
  /huge/N/ANYTHING       a page of N megabytes with no length announced, written as fast as the
                         client reads it; the line after it says how much it took
                         ("huge sent BYTES")
  /chunked/N/ANYTHING    a page in chunked framing whose one chunk is announced as 2^60 bytes, N
                         megabytes of it written as fast as the client reads; then
                         "chunked sent BYTES"
It ends when its standard input closes, so it never outlives the test that started it."""
import http.server
import os
import sys
import threading
import urllib.parse

BIG_BYTES = 3 * 1024 * 1024


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass

    def log_request(self, code="-", size="-"):
        print(f"{self.command} {self.path} {code}", flush=True)

    def send_endless(self, name, head, block, total):
        """Writes head, then block after block until total bytes or the client stops reading;
        prints "NAME sent BYTES" and closes the connection."""
        sent = 0
        try:
            self.wfile.write(head)
            while sent < total:
                self.wfile.write(block)
                sent += len(block)
        except (BrokenPipeError, ConnectionResetError):
            pass
        print(f"{name} sent {sent}", flush=True)
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", query.get("to", ["/"])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if url.path == "/big":
            body = b"<html><body>" + b"x" * BIG_BYTES + b"</body></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        parts = url.path.split("/")
        if len(parts) >= 3 and parts[1] == "huge" and parts[2].isdigit():
            total = int(parts[2]) * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_endless("huge", b"<html><body>", b"<p>" + b"y" * (64 * 1024 - 3), total)
            return
        if len(parts) >= 3 and parts[1] == "chunked" and parts[2].isdigit():
            total = int(parts[2]) * 1024 * 1024
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.send_endless("chunked", b"%x\r\n<html><body>" % (1 << 60), b"<p>" + b"z" * (1024 * 1024 - 3), total)
            return
        if url.path == "/status":
            code = int(query.get("code", ["500"])[0])
            self.send_response(code)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.chdir(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    try:
        while sys.stdin.readline():
            pass
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
