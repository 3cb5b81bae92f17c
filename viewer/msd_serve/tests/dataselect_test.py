"""fdsnws-dataselect against msd_cut: the same records, byte for byte, for
wildcards, comma lists, windows across midnight and across a gap, records
of 512 and 4096 bytes, GET and the POST selection list; each answer read
back by libmseed alone."""

import unittest
import urllib.parse

from serving import ServedArchive, cut, get, summary

QUERY = "/fdsnws/dataselect/1/query?"


class Dataselect(ServedArchive):
    def query(self, **parameters):
        return get(self.server.url + QUERY + urllib.parse.urlencode(parameters))

    def test_answers_hold_the_records_msd_cut_takes(self):
        cases = [
            # parameters, msd_cut's selections
            (dict(net="XX", sta="DM01", loc="--", cha="HH?", start="2024-05-02T10:00:00",
                  end="2024-05-02T10:10:00"), ["XX.DM01..HH?"]),
            (dict(network="XX", station="DM01", location="--", channel="HHZ",
                  starttime="2024-05-01T23:55:00", endtime="2024-05-02T00:05:00"),
             ["XX.DM01..HHZ"]),
            (dict(net="X?", sta="DM0*", loc="*", cha="*", start="2024-05-02T11:58:00",
                  end="2024-05-02T12:07:00.5"), ["X?.DM0*.*.*"]),
            (dict(net="XX", sta="DM01,DM02", cha="HHE,BHZ", start="2024-05-02",
                  end="2024-05-03"), ["XX.DM01.*.HHE", "XX.DM02.*.BHZ"]),
            (dict(net="XX", sta="DM02", loc="00", cha="BHZ", start="2024-05-02T17:59:59.123456",
                  end="2024-05-02T18:30:00"), ["XX.DM02.00.BHZ"]),
            (dict(net="XX", sta="DM01", cha="HHN", start="2024-05-02T23:59:00",
                  end="2024-05-03T01:00:00Z"), ["XX.DM01.*.HHN"]),
        ]
        for parameters, selects in cases:
            with self.subTest(parameters=parameters):
                status, headers, body = self.query(**parameters)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "application/vnd.fdsn.mseed")
                start = parameters.get("start", parameters.get("starttime")).rstrip("Z")
                end = parameters.get("end", parameters.get("endtime")).rstrip("Z")
                expected = cut(self.archive, start, end, *selects)
                self.assertGreater(len(expected), 0)
                self.assertEqual(body, expected)
                self.assertEqual(len(summary(body)) > 0, True)

    def test_a_window_across_the_gap_holds_the_records_on_both_sides(self):
        _, _, body = self.query(net="XX", sta="DM01", loc="--", cha="HHZ",
                                start="2024-05-02T11:59:00", end="2024-05-02T12:06:00")
        starts = [int(line.split()[1]) for line in summary(body)]
        noon = 1714651200000000
        self.assertTrue(any(s < noon for s in starts))
        self.assertTrue(any(s >= noon + 300000000 for s in starts))
        self.assertFalse(any(noon <= s < noon + 300000000 for s in starts))

    def test_a_selection_list_by_post_gives_each_record_once(self):
        body = ("quality=D\n"
                "XX DM01 -- HHZ 2024-05-02T10:00:00 2024-05-02T10:10:00\n"
                "XX DM01 -- HHZ 2024-05-02T10:05:00 2024-05-02T10:20:00\n"
                "\n"
                "XX DM02 00 BHZ 2024-05-02T10:00:00 2024-05-02T10:20:00\n").encode()
        status, _, answer = get(self.server.url + "/fdsnws/dataselect/1/query", data=body)
        self.assertEqual(status, 200)
        self.assertEqual(answer, cut(self.archive, "2024-05-02T10:00:00", "2024-05-02T10:20:00",
                                     "XX.DM01..HHZ", "XX.DM02.00.BHZ"))

    def test_nothing_found_is_204_or_404_as_asked(self):
        window = dict(net="XX", sta="DM01", start="2024-06-01", end="2024-06-02")
        status, _, body = self.query(**window)
        self.assertEqual((status, body), (204, b""))
        status, _, body = self.query(nodata="404", **window)
        self.assertEqual(status, 404)
        self.assertTrue(body.startswith(b"Error 404: Not Found\n"))
        # A window inside the gap: day files there, no record in it.
        status, _, _ = self.query(net="XX", sta="DM01", cha="HHZ", start="2024-05-02T12:01:00",
                                  end="2024-05-02T12:04:00")
        self.assertEqual(status, 204)

    def test_segments_longest_only_and_minimum_length(self):
        window = dict(net="XX", sta="DM01", loc="--", cha="HHZ", start="2024-05-02T11:00:00",
                      end="2024-05-02T13:00:00")
        # The segments in the window: 11:00 to 12:00 (the longer) and 12:05 to 13:00.
        first = cut(self.archive, "2024-05-02T11:00:00", "2024-05-02T12:00:00", "XX.DM01..HHZ")
        _, _, longest = self.query(longestonly="true", **window)
        self.assertEqual(longest, first)
        _, _, long_enough = self.query(minimumlength="3400", **window)
        self.assertEqual(long_enough, first)
        _, _, both = self.query(minimumlength="3000", **window)
        self.assertEqual(both, cut(self.archive, "2024-05-02T11:00:00", "2024-05-02T13:00:00",
                                   "XX.DM01..HHZ"))
        status, _, _ = self.query(minimumlength="7300", **window)
        self.assertEqual(status, 204)

    def test_one_day_file_has_a_length_several_are_streamed(self):
        _, headers, body = self.query(net="XX", sta="DM01", loc="--", cha="HHZ",
                                      start="2024-05-02T10:00:00", end="2024-05-02T11:00:00")
        self.assertEqual(int(headers["Content-Length"]), len(body))
        _, headers, body = self.query(net="XX", sta="DM01", loc="--", cha="HH?",
                                      start="2024-05-02T10:00:00", end="2024-05-02T11:00:00")
        self.assertEqual(headers["Transfer-Encoding"], "chunked")
        self.assertEqual(len(summary(body)), len(body) // 4096)


if __name__ == "__main__":
    unittest.main()
