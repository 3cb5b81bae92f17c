"""The errors of the services as the FDSN conventions lay them out, asked
by curl: 400 for a bad, unknown or repeated parameter, a time that does not
parse or an end before the start; 405, 413, 414, 431 and 503 at the
limits; and values that try to reach outside the archive in every
parameter, which reach no file."""

import os
import socket
import time
import unittest
import urllib.parse

from serving import ServedArchive, Server, body_file, curl

DATASELECT = "/fdsnws/dataselect/1/query?"
WINDOW = "start=2024-05-02T10:00:00&end=2024-05-02T10:10:00"


class Errors(ServedArchive):
    SERVER_OPTIONS = ("--max-stream-days", "4")

    @classmethod
    def prepare(cls):
        # A file beside the archive that no request may reach.
        cls.secret = os.path.join(os.path.dirname(cls.archive), "secret")
        with open(cls.secret, "w") as f:
            f.write("not for clients")

    def assertErrorDocument(self, status, body, code, text, version="1.1.0"):
        self.assertEqual(status, code, body)
        lines = body.decode().split("\n")
        self.assertEqual(lines[0], "Error %d: %s" % (code, text))
        self.assertIn("Usage details are available from", body.decode())
        self.assertIn("\nRequest:\n", body.decode())
        self.assertIn("\nRequest Submitted:\n", body.decode())
        self.assertTrue(body.decode().endswith("Service version:\n%s\n" % version))

    def test_bad_requests_are_400_with_the_reason(self):
        cases = [
            ("net=XX&" + WINDOW + "&colour=red", "unknown parameter 'colour'"),
            ("net=XX&start=2024-05-02T25:00:00&end=2024-05-03", "bad starttime"),
            ("net=XX&start=yesterday&end=2024-05-03", "bad starttime"),
            ("net=XX&start=2024-05-02&end=2024-02-30", "bad endtime"),
            ("net=XX&start=2024-05-03&end=2024-05-02", "endtime must lie after"),
            ("net=XX&start=2024-05-03&end=2024-05-03", "endtime must lie after"),
            ("net=XX&end=2024-05-03", "starttime is needed"),
            ("net=XX&net=YY&" + WINDOW, "given more than once"),
            ("network=XX&net=YY&" + WINDOW, "given more than once"),
            ("net=XX&" + WINDOW + "&nodata=500", "nodata is 204 or 404"),
            ("net=XX&" + WINDOW + "&quality=X", "quality is"),
            ("net=XX&" + WINDOW + "&format=text", "only miniseed"),
            ("net=XX&" + WINDOW + "&minimumlength=long", "minimumlength"),
            ("net=XX&" + WINDOW + "&longestonly=yes", "longestonly"),
            ("net=XX,&" + WINDOW, "bad network code"),
            ("loc=0.0&" + WINDOW, "bad location code"),
        ]
        for query, reason in cases:
            with self.subTest(query=query):
                status, body = curl(self.server.url + DATASELECT + query)
                self.assertErrorDocument(status, body, 400, "Bad Request")
                self.assertIn(reason, body.decode())

    def test_values_that_try_to_leave_the_archive_reach_no_file(self):
        tricks = ["..", "../..", "/etc", "XX/../XX", "%2e%2e%2f%2e%2e", "a%00b", "%00", "a%0ab",
                  "a%0d%0aX-Injected:%201", "%7f", "a b", "*/*", "[A-Z]", "a\\b", "~root",
                  "../" * 20 + "secret", ".", "XX.DM01", "%ff%fe"]
        parameters = ["net", "sta", "loc", "cha", "start", "end", "quality", "format", "nodata",
                      "minimumlength", "longestonly"]
        for parameter in parameters:
            for trick in tricks:
                with self.subTest(parameter=parameter, trick=trick):
                    query = {"net": "XX", "sta": "DM01", "start": "2024-05-02T10:00:00",
                             "end": "2024-05-02T10:10:00"}
                    url = self.server.url + DATASELECT + urllib.parse.urlencode(query)
                    url += "&" + parameter + "=" + trick.replace(" ", "%20") if parameter not in \
                        query else ""
                    if parameter in query:
                        query[parameter] = "@"
                        url = (self.server.url + DATASELECT + urllib.parse.urlencode(query)
                               .replace("%40", trick.replace(" ", "%20")))
                    status, body = curl("--path-as-is", url)
                    self.assertIn(status, (400,), body)
                    self.assertNotIn(b"not for clients", body)
                    self.assertNotIn(b"X-Injected", body.split(b"\n")[0])
        # The same in a selection list.
        for trick in ["..", "../secret", "/etc", "a\x00b", "a\x01b"]:
            line = "XX %s -- HHZ 2024-05-02T10:00:00 2024-05-02T10:10:00\n" % trick
            status, body = curl("--data-binary", body_file(line.encode()),
                                self.server.url + DATASELECT)
            self.assertEqual(status, 400, line)
        # Paths of the server itself name no files either.
        for path in ["/../secret", "/%2e%2e/secret", "/fdsnws/../../secret", "/page.js/..",
                     "/etc/passwd", "/fdsnws/dataselect/1/../../../secret"]:
            status, body = curl("--path-as-is", self.server.url + path)
            self.assertEqual(status, 404, path)
            self.assertNotIn(b"not for clients", body)

    def test_too_many_day_files_are_413(self):
        status, body = curl(self.server.url + DATASELECT +
                            "net=XX&sta=DM01&cha=*&start=2024-05-02&end=2024-05-03")
        self.assertErrorDocument(status, body, 413, "Request Entity Too Large")
        self.assertIn("more than 4 day files", body.decode())

    def test_oversized_requests_are_413_414_and_431(self):
        status, body = curl(self.server.url + DATASELECT + "net=XX&" + WINDOW + "&sta=" +
                            "A" * 9000)
        self.assertErrorDocument(status, body, 414, "Request-URI Too Long")
        status, body = curl("-H", "X-Padding: " + "p" * 20000, self.server.url + DATASELECT +
                            "net=XX&" + WINDOW)
        self.assertErrorDocument(status, body, 431, "Request Header Fields Too Large")
        line = "XX DM01 -- HHZ 2024-05-02T10:00:00 2024-05-02T10:10:00\n"
        status, body = curl("--data-binary", body_file((line * 20000).encode()),
                            self.server.url + DATASELECT)
        self.assertErrorDocument(status, body, 413, "Request Entity Too Large")

    def test_other_methods_are_405(self):
        status, body = curl("-X", "DELETE", self.server.url + DATASELECT + "net=XX&" + WINDOW)
        self.assertErrorDocument(status, body, 405, "Method Not Allowed")

    def test_a_saturated_server_answers_503(self):
        with Server(self.archive, "--max-requests", "1") as busy:
            # A client that asks for three days and reads nothing holds the
            # one request the server may answer.
            held = socket.create_connection(("127.0.0.1", busy.port))
            held.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            held.sendall(("GET " + DATASELECT + "net=XX&sta=DM01&cha=HH?&start=2024-05-01&"
                          "end=2024-05-04 HTTP/1.1\r\nHost: x\r\n\r\n").encode())
            time.sleep(0.5)
            status, body = curl("-D", "-", busy.url + DATASELECT + "net=XX&" + WINDOW)
            self.assertEqual(status, 503)
            self.assertIn(b"Retry-After: 5", body)
            self.assertIn(b"Error 503: Service Unavailable", body)
            held.close()
            time.sleep(0.5)
            status, _ = curl(busy.url + DATASELECT + "net=XX&" + WINDOW)
            self.assertEqual(status, 200)


if __name__ == "__main__":
    unittest.main()
