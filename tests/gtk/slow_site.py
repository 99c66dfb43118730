#!/usr/bin/env python3
"""A site for the closing test: answers 天天's query at once the first time
and then, the second time, only a trickle (512 bytes every 200 ms, for a
minute), so the program is still reading when the window is closed.
Everything else is 404. Prints "PORT" on its first line once it listens."""
import http.server
import sys
import time

PAGE = ("<html><head><style></style>\r\n</head >"
        "<table><tr><td>快件单号</td></tr><tr><td>1001</td></tr></table>"
        "<p align=\"center\">end</p></html>").encode("gbk")


class Handler(http.server.BaseHTTPRequestHandler):
    queries = 0

    def do_GET(self):
        if not self.path.startswith("/webquery/query.asp"):
            self.send_error(404)
            return
        Handler.queries += 1
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        if Handler.queries == 1:
            self.send_header("Content-Length", str(len(PAGE)))
            self.end_headers()
            self.wfile.write(PAGE)
            return
        self.end_headers()
        try:
            for _ in range(300):
                self.wfile.write(b" " * 512)
                self.wfile.flush()
                time.sleep(0.2)
        except OSError:
            pass  # the program went away

    do_POST = do_GET

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
