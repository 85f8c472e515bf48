"""`propsim serve` under hostile requests through raw sockets: bytes that are
not UTF-8 anywhere in a request, HTTP framing at its edges, header floods,
clients that trickle, and stopping with them connected. After each case the
server must still answer."""
import gzip
import json
import signal
import socket
import threading
import time
import unittest

from server_process import Server, SharedServerTest, example_path

OFFICE = open(example_path("office-loan-reserve"), "rb").read()


def exchange(server, data, timeout=10):
    """Sends the bytes and reads the answer until the server closes or the
    body's length has come; returns (status, headers, body)."""
    with socket.create_connection((server.host, server.port), timeout=timeout) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return read_answer(s)


def read_answer(s, head_only=False):
    """One answer from the socket, and not a byte of the next: answers to
    pipelined requests may arrive in one piece. The head is read a byte at a
    time, the body to its length."""
    received = b""
    while not received.endswith(b"\r\n\r\n"):
        piece = s.recv(1)
        if not piece:
            raise AssertionError("closed before an answer: %r" % received)
        received += piece
    head = received[:-4]
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {k.lower(): v.strip() for k, v in (line.split(":", 1) for line in lines[1:])}
    length = 0 if head_only else int(headers.get("content-length", "0"))
    body = b""
    while len(body) < length:
        piece = s.recv(length - len(body))
        if not piece:
            break
        body += piece
    return status, headers, body


def head_of(server, method, path, extra=b"", body=None):
    host = b"Host: %s:%d\r\n" % (server.host.encode(), server.port)
    framing = b""
    if body is not None:
        framing = b"Content-Type: application/json\r\nContent-Length: %d\r\n" % len(body)
    return b"%s %s HTTP/1.1\r\n%s%s%s\r\n%s" % (method, path, host, framing, extra, body or b"")


def resident_kib(server):
    with open("/proc/%d/status" % server.process.pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


def under_address_sanitizer(server):
    with open("/proc/%d/maps" % server.process.pid) as f:
        return any("libasan" in line for line in f)


class HostileRequestTest(SharedServerTest):
    def assert_still_answers(self):
        status, _, body = exchange(self.server, head_of(self.server, b"GET", b"/api/fields"))
        self.assertEqual(status, 200)
        self.assertTrue(json.loads(body))

    def assert_error(self, status, headers, body, expected, shown=None):
        self.assertEqual(status, expected, body)
        error = json.loads(body.decode("utf-8"))["error"]  # strict: valid UTF-8
        if shown:
            self.assertIn(shown, error)
        self.assertIn("default-src 'none'", headers["content-security-policy"])

    def test_bytes_that_are_not_utf8_get_a_4xx_in_valid_utf8(self):
        s = self.server
        bad_string = OFFICE.replace(b'"name": "', b'"name": "\xff')
        bad_key = OFFICE.replace(b'"name":', b'"na\xc0\xafme":')
        cases = []
        for path, shown in ((b"/x%ff", "/x\\xFF"), (b"/x%c0%af", "\\xC0\\xAF"),
                            (b"/x%ed%a0%80", "\\xED\\xA0\\x80"), (b"/a%80", "/a\\x80"),
                            (b"/x\xff", "/x\\xFF"), (b"/api/examples/%ff", "\\xFF")):
            for method in (b"GET", b"DELETE"):
                cases.append((head_of(s, method, path), 404, shown))
        cases += [
            (head_of(s, b"POST", b"/x%ff", body=b"{}"), 404, "\\xFF"),
            (b"GET / HTTP/1.1\r\nHost: \xff:%d\r\n\r\n" % s.port, 403, "\\xFF"),
            (head_of(s, b"POST", b"/api/run", b"Origin: http://\xff\r\n", OFFICE), 403, "\\xFF"),
            (head_of(s, b"POST", b"/api/run", b"Content-Encoding: \xff\r\n", OFFICE), 415,
             "\\xFF"),
            (head_of(s, b"POST", b"/api/run?measure=%ff", body=OFFICE), 400, "measure"),
            (head_of(s, b"POST", b"/api/run?file=%ff", body=OFFICE), 400, "file"),
            (head_of(s, b"POST", b"/api/run", body=bad_string), 400, None),
            (head_of(s, b"POST", b"/api/expand", body=bad_key), 400, None),
        ]
        for request, expected, shown in cases:
            with self.subTest(request=request[:60]):
                status, headers, body = exchange(s, request)
                self.assert_error(status, headers, body, expected, shown)
                self.assert_still_answers()
        # HEAD: the error's fields, no body.
        with socket.create_connection((s.host, s.port), timeout=10) as c:
            c.sendall(head_of(s, b"HEAD", b"/x%ff"))
            status, headers, _ = read_answer(c, head_only=True)
            self.assertEqual(status, 404)
            self.assertGreater(int(headers["content-length"]), 0)
        self.assert_still_answers()

    def test_http_framing_at_its_edges(self):
        s = self.server
        host = b"Host: %s:%d\r\n" % (s.host.encode(), s.port)
        post = b"POST /api/run HTTP/1.1\r\n" + host + b"Content-Type: application/json\r\n"
        chunked = (post + b"Transfer-Encoding: chunked\r\n\r\n%x\r\n%s\r\n0\r\n"
                   b"Checksum: none\r\n\r\n" % (len(OFFICE), OFFICE))
        cases = [
            ("two lengths", post + b"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400),
            ("length and chunking",
             post + b"Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}", 400),
            ("chunked with a trailer", chunked, 200),
            ("no length, no chunking", post + b"\r\n", 411),
            ("101 header fields",
             b"GET /api/fields HTTP/1.1\r\n" + host + b"a: b\r\n" * 101 + b"\r\n", 431),
            ("a head past 32 KiB",
             b"GET /api/fields HTTP/1.1\r\n" + host + b"x: " + b"a" * 40000 + b"\r\n\r\n", 431),
            ("HTTP/2", b"GET / HTTP/2.0\r\n" + host + b"\r\n", 505),
        ]
        for name, request, expected in cases:
            with self.subTest(case=name):
                began = time.monotonic()
                status, _, body = exchange(s, request)
                self.assertEqual(status, expected, body[:200])
                if expected != 200:
                    json.loads(body.decode("utf-8"))["error"]
                self.assertLess(time.monotonic() - began, 4)  # answered, not timed out
                self.assert_still_answers()

    def test_kept_alive_connection_answers_in_turn_and_a_gzip_client_gets_gzip(self):
        s = self.server
        with socket.create_connection((s.host, s.port), timeout=30) as c:
            for _ in range(3):
                c.sendall(head_of(s, b"POST", b"/api/run?seed=1", b"Accept-Encoding: gzip\r\n",
                                  OFFICE))
                status, headers, body = read_answer(c)
                self.assertEqual(status, 200)
                self.assertEqual(headers["content-encoding"], "gzip")
                self.assertIn("runs", json.loads(gzip.decompress(body)))
            # Two requests sent at once are answered in order.
            c.sendall(head_of(s, b"GET", b"/api/examples") + head_of(s, b"GET", b"/api/fields"))
            first, second = read_answer(c), read_answer(c)
            self.assertEqual((first[0], second[0]), (200, 200))
            self.assertIn("title", json.loads(first[2])[0])
            self.assertIn("kind", json.loads(second[2])[0])

    def test_header_floods_are_cut_off_and_memory_stays_bounded(self):
        s = self.server
        before = resident_kib(s)

        def flood(line):
            with socket.create_connection((s.host, s.port), timeout=10) as c:
                c.sendall(b"GET / HTTP/1.1\r\n")
                try:
                    for _ in range(200):  # at most 200 x 8 KiB ... of lines
                        c.sendall(line * (8192 // len(line)))
                except (BrokenPipeError, ConnectionResetError):
                    pass
                status, _, _ = read_answer(c)
                self.assertEqual(status, 431)

        threads = [threading.Thread(target=flood, args=(line,))
                   for line in [b"a:b\r\n", b"x-long: " + b"v" * 80 + b"\r\n"] * 10]
        for t in threads:
            t.start()
        peak = before
        while any(t.is_alive() for t in threads):
            peak = max(peak, resident_kib(s))
            time.sleep(0.01)
        for t in threads:
            t.join()
        # A server under AddressSanitizer holds what it frees in quarantine:
        # its resident size says nothing of the server's own.
        if not under_address_sanitizer(s):
            self.assertLess(peak, 64 * 1024, "resident %d KiB during the flood" % peak)
        self.assert_still_answers()


class SlowClientTest(unittest.TestCase):
    def test_trickling_clients_neither_lock_others_out_nor_hold_up_stopping(self):
        with Server() as server:
            head = head_of(server, b"POST", b"/api/run", body=OFFICE)
            split = head.index(b"\r\n\r\n") + 4
            clients = []
            for i in range(500):
                c = socket.create_connection((server.host, server.port), timeout=10)
                # Half trickle their head, half their body.
                clients.append([c, head[:split] if i % 2 else b"", 0])
            try:
                ends = time.monotonic() + 4
                answered = []
                while time.monotonic() < ends:
                    for client in clients:
                        c, sent_first, at = client
                        if sent_first and at == 0:
                            c.sendall(sent_first)
                            client[2] = len(sent_first)
                        elif client[2] < len(head):
                            c.sendall(head[client[2]:client[2] + 1])
                            client[2] += 1
                    began = time.monotonic()
                    status, _, _ = exchange(server, head_of(server, b"GET", b"/api/fields"))
                    self.assertEqual(status, 200)
                    answered.append(time.monotonic() - began)
                    time.sleep(1)
                self.assertLess(max(answered), 5, answered)
                began = time.monotonic()
                status, err = server.stop(signal.SIGTERM)
                self.assertEqual(status, 0, err)
                self.assertLess(time.monotonic() - began, 2)
            finally:
                for c, _, _ in clients:
                    c.close()

    def test_a_request_that_never_completes_is_closed_at_its_deadline(self):
        with Server() as server, socket.create_connection((server.host, server.port),
                                                          timeout=30) as c:
            c.sendall(b"GET / HTTP/1.1\r\n")
            began = time.monotonic()
            status, _, body = read_answer(c)
            self.assertEqual(status, 408)
            self.assertIn("error", json.loads(body))
            self.assertLess(time.monotonic() - began, 15)
            self.assertEqual(c.recv(1), b"")  # and closed


if __name__ == "__main__":
    unittest.main()
