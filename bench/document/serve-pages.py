#!/usr/bin/env python3
"""Serves every page of a folder over keep-alive HTTP/1.1 on 127.0.0.1, one thread per
connection, each page held in memory and sent with one write, nothing logged: a server that
is not what a client waits for. Usage: serve-pages.py FOLDER PORT"""
import http.server
import os
import sys


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    pages = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as page:
            pages["/" + name] = page.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            body = pages.get(self.path)
            status = 200 if body is not None else 404
            body = body if body is not None else b""
            self.send_response_only(status)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True
        request_queue_size = 256

    Server(("127.0.0.1", port), Handler).serve_forever()


if __name__ == "__main__":
    main()
