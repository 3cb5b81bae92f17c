"""fdsnws-availability from the archive's time series index: the spans of
the test archive with its gap, extents, the four formats, merging, order
and limit, nodata, bad requests, and an archive without an index."""

import json
import os
import shutil
import subprocess
import time
import unittest

from serving import DRUMLIN, WORK, ServedArchive, Server, cut, curl, get, summary

BASE = "/fdsnws/availability/1/"
EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples",
                       "DM01_20240501.YCF")


def spans_of(records, period):
    """The continuous spans of libmseed's record lines, each from its first
    sample to its last, as the availability service gives them."""
    spans = {}
    for line in records:
        stream, start, count = line.split()[:3]
        start, count = int(start), int(count)
        last = start + (count - 1) * period
        mine = spans.setdefault(stream, [])
        if mine and abs(start - (mine[-1][1] + period)) <= period // 2:
            mine[-1][1] = last
        else:
            mine.append([start, last])
    return spans


def utc(us):
    seconds, micros = divmod(us, 1000000)
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(seconds)) + ".%06dZ" % micros
HHZ_SPANS = [("2024-05-01T22:00:00.000000Z", "2024-05-02T11:59:59.990000Z"),
             ("2024-05-02T12:05:00.000000Z", "2024-05-03T01:59:59.990000Z")]


class Availability(ServedArchive):
    def ask(self, resource, query=""):
        status, headers, body = get(self.server.url + BASE + resource + "?" + query)
        return status, headers, body.decode()

    def test_query_gives_each_streams_spans_with_its_gap(self):
        status, _, text = self.ask("query", "net=XX&sta=DM01&loc=--&cha=HHZ")
        self.assertEqual(status, 200)
        lines = text.splitlines()
        self.assertEqual(lines[0], "#Network Station Location Channel Quality SampleRate "
                                   "Earliest Latest")
        self.assertEqual(lines[1:], ["XX DM01 -- HHZ D 100.0 %s %s" % s for s in HHZ_SPANS])
        # The gap of five minutes merged, and a window that clips.
        _, _, text = self.ask("query", "net=XX&sta=DM01&cha=HHZ&mergegaps=301")
        self.assertEqual(text.splitlines()[1:],
                         ["XX DM01 -- HHZ D 100.0 %s %s" % (HHZ_SPANS[0][0], HHZ_SPANS[1][1])])
        _, _, text = self.ask("query", "cha=HHZ&start=2024-05-02T11:00:00&end=2024-05-02T13:00:00")
        self.assertEqual(text.splitlines()[1:], [
            "XX DM01 -- HHZ D 100.0 2024-05-02T11:00:00.000000Z 2024-05-02T11:59:59.990000Z",
            "XX DM01 -- HHZ D 100.0 2024-05-02T12:05:00.000000Z 2024-05-02T13:00:00.000000Z"])

    def test_extent_gives_every_stream(self):
        status, _, text = self.ask("extent")
        self.assertEqual(status, 200)
        lines = text.splitlines()
        self.assertEqual(lines[0], "#Network Station Location Channel Quality SampleRate "
                                   "Earliest Latest Updated TimeSpans Restriction")
        streams = [l.split()[:6] for l in lines[1:]]
        self.assertEqual(streams, [["XX", "DM01", "--", c, "D", "100.0"] for c in
                                   ("HHE", "HHN", "HHZ")] + [["XX", "DM02", "00", "BHZ", "D",
                                                              "20.0"]])
        hhz = lines[3].split()
        self.assertEqual(hhz[6:8], [HHZ_SPANS[0][0], HHZ_SPANS[1][1]])
        self.assertEqual(hhz[10], "OPEN")

    def test_the_four_formats(self):
        _, headers, text = self.ask("query", "sta=DM01&cha=HHZ&format=json&show=latestupdate")
        self.assertEqual(headers["Content-Type"], "application/json")
        answer = json.loads(text)
        self.assertEqual(answer["version"], 1.0)
        (source,) = answer["datasources"]
        self.assertEqual((source["network"], source["station"], source["location"],
                          source["channel"], source["quality"], source["samplerate"]),
                         ("XX", "DM01", "", "HHZ", "D", 100.0))
        self.assertEqual([tuple(s) for s in source["timespans"]], HHZ_SPANS)
        self.assertIn("updated", source)
        _, _, text = self.ask("extent", "format=json&sta=DM02")
        (source,) = json.loads(text)["datasources"]
        self.assertEqual(source["restriction"], "OPEN")
        _, headers, text = self.ask("query", "sta=DM01&cha=HHZ&format=geocsv")
        lines = text.splitlines()
        self.assertEqual(lines[:2], ["#dataset: GeoCSV 2.0", "#delimiter: |"])
        self.assertEqual(lines[4], "Network|Station|Location|Channel|Quality|SampleRate|"
                                   "Earliest|Latest")
        self.assertEqual(lines[5], "XX|DM01||HHZ|D|100.0|%s|%s" % HHZ_SPANS[0])
        # The request form is a selection list dataselect takes.
        _, _, text = self.ask("query", "sta=DM02&format=request")
        self.assertEqual(text, "XX DM02 00 BHZ 2024-05-02T06:00:00.000000Z "
                               "2024-05-02T17:59:59.950000Z\n")
        status, _, records = get(self.server.url + "/fdsnws/dataselect/1/query",
                                 data=text.encode())
        self.assertEqual(status, 200)
        self.assertEqual(len(records), os.path.getsize(os.path.join(
            self.archive, "2024/XX/DM02/BHZ.D/XX.DM02.00.BHZ.D.2024.123")))

    def test_merge_order_and_limit(self):
        _, _, text = self.ask("extent", "merge=samplerate,quality")
        self.assertEqual(text.splitlines()[0], "#Network Station Location Channel Earliest "
                                               "Latest Updated TimeSpans Restriction")
        _, _, text = self.ask("extent", "orderby=timespancount_desc&limit=1")
        self.assertEqual(len(text.splitlines()), 2)
        self.assertEqual(text.splitlines()[1].split()[:4], ["XX", "DM01", "--", "HHE"])
        _, _, text = self.ask("query", "cha=HH?&merge=overlap&limit=2")
        self.assertEqual(len(text.splitlines()), 3)

    def test_nothing_found_and_bad_requests(self):
        status, _, text = self.ask("query", "net=YY")
        self.assertEqual((status, text), (204, ""))
        status, _, text = self.ask("extent", "net=XX&start=2030-01-01&nodata=404")
        self.assertEqual(status, 404)
        self.assertTrue(text.startswith("Error 404: Not Found\n"))
        for query in ["merge=everything", "orderby=size", "limit=0", "format=xml",
                      "mergegaps=-1", "show=all", "quality=X", "start=2024-05-02&end=2024-05-01",
                      "sta=../x", "includerestricted=maybe", "colour=red"]:
            status, body = curl(self.server.url + BASE + "query?" + query)
            self.assertEqual(status, 400, query)
            self.assertTrue(body.decode().startswith("Error 400: Bad Request\n"))
            self.assertTrue(body.decode().endswith("Service version:\n1.0.0\n"))

    def test_availability_is_exact_after_each_drumlin_run(self):
        # The bundled example in two parts, converted by two runs into an
        # archive whose index DRUMLIN keeps; no other tool runs between.
        work = os.path.join(WORK, "runs")
        os.makedirs(work)
        with open(EXAMPLE, "rb") as f:
            blocks = f.read()
        for i, part in enumerate([blocks[:48 * 1024], blocks[48 * 1024:]]):
            with open(os.path.join(work, "part%d.YCF" % i), "wb") as f:
                f.write(part)
        sds = os.path.join(work, "sds")
        os.makedirs(sds)
        with Server(sds) as server:
            for i in range(2):
                subprocess.run([DRUMLIN, os.path.join(work, "part%d.YCF" % i), "/sds:" + sds,
                                "/streams", "/net:XX"], check=True, stdout=subprocess.DEVNULL)
                # What the day files hold, read by libmseed alone.
                records = cut(sds, "2024-05-01", "2024-05-02", "XX.*.*.*")
                expected = spans_of(summary(records), 10000)
                status, _, text = get(server.url + BASE + "query?format=json")
                self.assertEqual(status, 200)
                got = {"_".join([d["network"], d["station"], d["location"], d["channel"]]):
                       [list(s) for s in d["timespans"]] for d in json.loads(text)["datasources"]}
                self.assertEqual(got, {stream: [[utc(a), utc(b)] for a, b in spans]
                                       for stream, spans in expected.items()}, i)
                self.assertTrue(all(len(s) == 2 for s in got.values()))

    def test_an_archive_without_an_index_is_503(self):
        bare = os.path.join(WORK, "bare")
        shutil.copytree(os.path.join(self.archive, "2024"), os.path.join(bare, "2024"))
        with Server(bare) as server:
            status, body = curl(server.url + BASE + "extent")
            self.assertEqual(status, 503)
            self.assertIn(b"the archive's index cannot be read", body)
            status, _ = curl(server.url + "/fdsnws/dataselect/1/query?net=XX&"
                             "start=2024-05-02T10:00:00&end=2024-05-02T10:01:00")
            self.assertEqual(status, 200)


if __name__ == "__main__":
    unittest.main()
