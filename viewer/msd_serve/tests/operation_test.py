"""The server as it runs: the access log, the services' version and
description, an orderly end on SIGTERM, clients that hang up, trickle or
send garbage, day files replaced or growing while they are served, and an
archive left as it was."""

import hashlib
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

from serving import WORK, Server, archive, cut, get, summary

QUERY = "/fdsnws/dataselect/1/query?"
DAY_FILE = "2024/XX/DM01/HHZ.D/XX.DM01..HHZ.D.2024.123"


def snapshot(folder):
    """Every file below FOLDER with its size, time and contents' digest;
    not SQLite's shared-memory and log files beside the index, which any
    reader of an index in WAL mode keeps."""
    seen = {}
    for top, _, names in os.walk(folder):
        for name in names:
            if name.endswith(("-shm", "-wal")):
                continue
            path = os.path.join(top, name)
            info = os.stat(path)
            with open(path, "rb") as f:
                seen[path] = (info.st_size, info.st_mtime_ns, hashlib.md5(f.read()).hexdigest())
    return seen


def raw_request(port, target, extra=b""):
    connection = socket.create_connection(("127.0.0.1", port))
    connection.sendall(b"GET " + target.encode() + b" HTTP/1.1\r\nHost: t\r\n" + extra +
                       b"\r\n")
    return connection


def read_answer(connection, slowly=False, started=b""):
    """The body of a whole answer read from CONNECTION (its first bytes
    STARTED read already), de-chunked."""
    data = started
    while True:
        part = connection.recv(65536)
        if not part:
            break
        data += part
        if slowly:
            time.sleep(0.001)
        if b"\r\n0\r\n\r\n" in data[-16:] or (
                b"Content-Length" in data and _complete(data)):
            break
    head, _, body = data.partition(b"\r\n\r\n")
    if b"chunked" in head:
        out, rest = b"", body
        while True:
            size_line, _, rest = rest.partition(b"\r\n")
            size = int(size_line, 16)
            if size == 0:
                break
            out += rest[:size]
            rest = rest[size + 2:]
        body = out
    return head, body


def _complete(data):
    head, _, body = data.partition(b"\r\n\r\n")
    found = re.search(rb"Content-Length: (\d+)", head)
    return found and len(body) >= int(found.group(1))


class Operation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.archive = archive()
        cls.before = snapshot(cls.archive)

    def test_the_archive_and_its_index_are_never_written(self):
        with Server(self.archive) as server:
            for query in ["net=XX&start=2024-05-02&end=2024-05-02T01:00:00",
                          "net=XX&sta=DM02&start=2024-05-02&end=2024-05-03"]:
                get(server.url + QUERY + query)
            get(server.url + "/fdsnws/availability/1/extent")
            get(server.url + "/fdsnws/availability/1/query?net=XX")
        self.assertEqual(snapshot(self.archive), self.before)

    def test_every_request_has_an_access_log_line(self):
        with Server(self.archive) as server:
            get(server.url + QUERY + "net=XX&sta=DM01&cha=HHZ&start=2024-05-02T10:00:00&"
                "end=2024-05-02T10:10:00")
            get(server.url + QUERY + "net=XX&start=2024-05-02&end=2024-05-01")
            get(server.url + "/nothing")
            time.sleep(0.2)
            log = server.log_text()
        lines = [l for l in log.splitlines() if l.startswith("127.0.0.1 ")]
        self.assertEqual(len(lines), 3, log)
        pattern = r'127\.0\.0\.1 "GET (\S+)" (\d{3}) (\d+) \d+\.\d ms$'
        found = [re.match(pattern, l) for l in lines]
        self.assertTrue(all(found), lines)
        by_target = {f.group(1): (f.group(2), int(f.group(3))) for f in found}
        self.assertEqual(sorted(s for s, _ in by_target.values()), ["200", "400", "404"])
        self.assertEqual(by_target["/nothing"][0], "404")
        self.assertTrue(any(s == "200" and n > 4096 for s, n in by_target.values()))

    def test_version_and_descriptions(self):
        with Server(self.archive) as server:
            for service, version in [("dataselect", "1.1.0"), ("availability", "1.0.0")]:
                base = server.url + "/fdsnws/%s/1/" % service
                status, _, body = get(base + "version")
                self.assertEqual((status, body), (200, (version + "\n").encode()))
                status, headers, wadl = get(base + "application.wadl")
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "application/xml")
                # Valid XML, as xmllint and Python's parser read it.
                path = os.path.join(WORK, service + ".wadl")
                with open(path, "wb") as f:
                    f.write(wadl)
                subprocess.run(["xmllint", "--noout", path], check=True)
                ns = {"w": "http://wadl.dev.java.net/2009/02"}
                root = ElementTree.fromstring(wadl)
                self.assertEqual(root.find("w:resources", ns).get("base"), base)
                names = {p.get("name") for p in root.iterfind(".//w:resource/w:method/"
                                                               "w:request/w:param", ns)}
                wanted = {"starttime", "endtime", "network", "station", "location", "channel",
                          "quality", "nodata", "format"}
                wanted |= ({"minimumlength", "longestonly"} if service == "dataselect" else
                           {"merge", "mergegaps", "orderby", "limit", "show",
                            "includerestricted"})
                self.assertLessEqual(wanted, names)

    def test_sigterm_ends_after_the_requests_in_flight(self):
        server = Server(self.archive)
        slow = raw_request(server.port, QUERY + "net=XX&sta=DM01&cha=HH?&start=2024-05-01&"
                           "end=2024-05-04")
        slow.recv(1000)
        began = time.time()
        server.process.send_signal(signal.SIGTERM)
        # The answer in flight goes on for up to 5 s, then the server ends.
        server.process.wait(10)
        self.assertLess(time.time() - began, 6.5)
        self.assertEqual(server.stop(), 0)
        self.assertIn("answering the requests in flight", server.log_text())
        slow.close()
        # A quick request in flight is answered whole before the end.
        server = Server(self.archive)
        quick = raw_request(server.port, QUERY + "net=XX&sta=DM01&cha=HHZ&"
                            "start=2024-05-02T10:00:00&end=2024-05-02T10:10:00")
        time.sleep(0.05)
        server.process.send_signal(signal.SIGTERM)
        head, body = read_answer(quick)
        self.assertIn(b"200 OK", head)
        self.assertEqual(body, cut(self.archive, "2024-05-02T10:00:00", "2024-05-02T10:10:00",
                                   "XX.DM01..HHZ"))
        self.assertEqual(server.stop(), 0)

    def test_clients_that_hang_up_or_trickle_hold_nothing(self):
        with Server(self.archive, "--idle-timeout", "2", "--workers", "2") as server:
            whole = QUERY + "net=XX&sta=DM01&cha=HH?&start=2024-05-01&end=2024-05-04"
            for _ in range(5):
                gone = raw_request(server.port, whole)
                gone.recv(100000)
                gone.close()
            # Slow clients that never finish their request line.
            trickling = []
            for _ in range(40):
                c = socket.create_connection(("127.0.0.1", server.port))
                c.sendall(b"GET /fdsnws/dataselect/1/query?net=XX")
                trickling.append(c)
            began = time.time()
            for _ in range(10):
                status, _, body = get(server.url + QUERY + "net=XX&sta=DM01&cha=HHZ&"
                                      "start=2024-05-02T10:00:00&end=2024-05-02T10:10:00")
                self.assertEqual(status, 200)
            self.assertLess(time.time() - began, 5)
            # Silent for longer than the idle timeout: closed by the server.
            time.sleep(3.5)
            for c in trickling:
                c.settimeout(2)
                self.assertEqual(c.recv(100), b"")
                c.close()
            time.sleep(0.2)
            self.assertEqual(server.log_text().count("(cut off"), 5)

    def test_an_answer_past_its_time_limit_is_cut_off(self):
        with Server(self.archive, "--answer-timeout", "1") as server:
            slow = raw_request(server.port, QUERY + "net=XX&sta=DM01&cha=HH?&start=2024-05-01&"
                               "end=2024-05-04")
            slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
            received, began = 0, time.time()
            slow.settimeout(5)
            while True:
                part = slow.recv(65536)
                if not part:
                    break
                received += len(part)
                time.sleep(0.01)
            slow.close()
            # Three days of three channels are over 60 MB: cut off after
            # a second, well before the end.
            self.assertLess(time.time() - began, 4)
            self.assertLess(received, 50 << 20)
            time.sleep(0.2)
            self.assertIn("(cut off", server.log_text())

    def test_a_day_file_replaced_or_grown_while_served_gives_one_version(self):
        work = os.path.join(WORK, "changing")
        shutil.copytree(self.archive, work)
        everything = QUERY + "net=XX&sta=DM01&loc=--&cha=HHZ&start=2024-05-02&end=2024-05-03"
        several = QUERY + "net=XX&sta=DM01&loc=--&cha=HH?&start=2024-05-02&end=2024-05-03"
        expected_one = cut(work, "2024-05-02", "2024-05-03", "XX.DM01..HHZ")
        expected_several = cut(work, "2024-05-02", "2024-05-03", "XX.DM01..HH?")
        with Server(work) as server:
            for target, expected in [(everything, expected_one), (several, expected_several)]:
                # The first stream's day file, open once its first megabyte
                # has come.
                path = os.path.join(work, DAY_FILE if target == everything else
                                    DAY_FILE.replace("HHZ", "HHE"))
                with open(path, "rb") as f:
                    original = f.read()
                # Replaced, as a merge does: a new file renamed into place.
                connection = raw_request(server.port, target)
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
                started = connection.recv(1 << 20, socket.MSG_WAITALL)
                replacement = path + ".new"
                with open(replacement, "wb") as f:
                    f.write(original[len(original) // 2:] + original[:len(original) // 2])
                os.rename(replacement, path)
                _, body = read_answer(connection, slowly=True, started=started)
                self.assertEqual(body, expected)
                connection.close()
                # Grown by records appended at its end.
                with open(path, "wb") as f:
                    f.write(original)
                connection = raw_request(server.port, target)
                started = connection.recv(1 << 20, socket.MSG_WAITALL)
                with open(path, "ab") as f:
                    f.write(original[-4096 * 10:])
                _, body = read_answer(connection, slowly=True, started=started)
                self.assertEqual(body, expected)
                connection.close()
                with open(path, "wb") as f:
                    f.write(original)
        shutil.rmtree(work)

    def test_random_and_malformed_requests_get_a_status_and_never_a_crash(self):
        rng = random.Random(33)
        names = ["net", "sta", "loc", "cha", "start", "end", "starttime", "quality", "nodata",
                 "format", "minimumlength", "longestonly", "merge", "orderby", "limit", "show",
                 "mergegaps", "includerestricted", "", "x"]
        values = ["XX", "DM0?", "*", "--", "HH?", "2024-05-02", "2024-05-02T10:00:00", "204",
                  "404", "true", "D", "miniseed", "json", "text", "", "%00", "..", "%ff",
                  "9" * 40, "-1", "2024-13-45", "a,b,,c", "%0d%0a", "1e308"]
        paths = ["/fdsnws/dataselect/1/query", "/fdsnws/availability/1/query",
                 "/fdsnws/availability/1/extent", "/fdsnws/dataselect/1/version", "/",
                 "/fdsnws/dataselect/1/", "/x", "//", "/fdsnws/availability/1/"]
        valid = {b"200", b"204", b"400", b"404", b"405", b"413", b"414", b"431", b"503"}
        with Server(self.archive, "--max-stream-days", "50", "--idle-timeout", "1") as server:
            # 9,000 requests of the services' words in random order, each
            # answered with a status of the services.
            for _ in range(9000):
                query = "&".join(rng.choice(names) + "=" + rng.choice(values)
                                 for _ in range(rng.randrange(0, 7)))
                method = rng.choice(["GET", "GET", "GET", "POST", "HEAD", "PUT", "GET"])
                line = "%s %s?%s HTTP/1.1\r\nHost: t\r\n" % (method, rng.choice(paths), query)
                body = ""
                if method == "POST":
                    body = rng.choice(["XX DM01 -- HHZ 2024-05-02T10:00:00 2024-05-02T10:01:00\n",
                                       "quality=D\n", "garbage", "XX * * * 2024-05-02 2024-05-01\n"])
                    line += "Content-Length: %d\r\n" % len(body)
                request = (line + "Connection: close\r\n\r\n" + body).encode()
                c = socket.create_connection(("127.0.0.1", server.port))
                c.settimeout(10)
                c.sendall(request)
                answer = c.recv(64)
                c.close()
                self.assertTrue(answer.startswith(b"HTTP/1.1 "), (request, answer))
                self.assertIn(answer[9:12], valid, (request, answer))
            # 1,000 of random bytes, a hundred at a time: each answered with
            # an HTTP status or closed by the server once silent a second.
            for _ in range(10):
                batch = []
                for _ in range(100):
                    c = socket.create_connection(("127.0.0.1", server.port))
                    c.sendall(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))))
                    batch.append(c)
                for c in batch:
                    c.settimeout(5)
                    try:
                        answer = c.recv(64)
                    except ConnectionResetError:
                        answer = b""
                    self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 "), answer)
                    c.close()
                self.assertIsNone(server.process.poll())
            status, _, body = get(server.url + QUERY + "net=XX&sta=DM01&cha=HHZ&"
                                  "start=2024-05-02T10:00:00&end=2024-05-02T10:10:00")
            self.assertEqual(status, 200)
            self.assertTrue(summary(body))


if __name__ == "__main__":
    unittest.main()
