#!/usr/bin/env python3
"""A reader of the time series index other than ours: the queries that
ObsPy's TSIndex client issues (rows chosen by network, station, location and
channel patterns and a time window from the tsindex table, the data found
through filename, byteoffset and bytes, availability from timespans), with
Python's own sqlite3 and hashlib.

    tsindex_client_query.py INDEX ARCHIVE NET STA LOC CHA START END

START and END are ISO times. Prints one line per available span, clipped to
the window and merged as the client's availability merges them:
    NET.STA.LOC.CHA START_EPOCH END_EPOCH
and "hash mismatch FILE OFFSET" for every row whose bytes' MD5 differs.
"""
import hashlib
import sqlite3
import sys
from datetime import datetime, timezone


def like(pattern):
    return pattern.replace("*", "%").replace("?", "_")


def epoch(text):
    when = datetime.strptime(text.replace(" ", "T")[:26], "%Y-%m-%dT%H:%M:%S.%f")
    return when.replace(tzinfo=timezone.utc).timestamp()


def main():
    index, archive, net, sta, loc, cha, start, end = sys.argv[1:9]
    start_text = datetime.fromisoformat(start).strftime("%Y-%m-%dT%H:%M:%S.%f")
    end_text = datetime.fromisoformat(end).strftime("%Y-%m-%dT%H:%M:%S.%f")
    db = sqlite3.connect("file:%s?mode=ro" % index, uri=True)
    rows = db.execute(
        "WITH request(network,station,location,channel,starttime,endtime) AS "
        "(VALUES (?,?,?,?,?,?)) "
        "SELECT DISTINCT ts.network,ts.station,ts.location,ts.channel,ts.quality,"
        "ts.starttime,ts.endtime,ts.samplerate,ts.filename,ts.byteoffset,ts.bytes,ts.hash,"
        "ts.timeindex,ts.timespans,ts.timerates,ts.format,ts.filemodtime,ts.updated,ts.scanned "
        "FROM tsindex ts, request r "
        "WHERE ts.network LIKE r.network AND ts.station LIKE r.station "
        "AND ts.location LIKE r.location AND ts.channel LIKE r.channel "
        "AND ts.starttime <= r.endtime AND ts.starttime >= datetime(r.starttime, '-2 days') "
        "AND ts.endtime >= r.starttime "
        "ORDER BY ts.network,ts.station,ts.location,ts.channel,ts.starttime",
        (like(net), like(sta), like(loc), like(cha), start_text, end_text)).fetchall()
    lo, hi = epoch(start_text), epoch(end_text)
    spans = {}
    for row in rows:
        nslc = ".".join(row[0:4])
        filename, offset, length, digest = row[8], row[9], row[10], row[11]
        with open(archive + "/" + filename, "rb") as f:
            f.seek(offset)
            if hashlib.md5(f.read(length)).hexdigest() != digest:
                print("hash mismatch %s %d" % (filename, offset))
        period = 1.0 / row[7]
        for part in row[13].split(","):
            a, b = part.strip("[]").split(":")
            # A span covers its last sample's period too.
            s, e = max(float(a), lo), min(float(b) + period, hi)
            if s < e:
                spans.setdefault(nslc, []).append([s, e, period])
    for nslc in sorted(spans):
        merged = []
        for s, e, period in sorted(spans[nslc]):
            if merged and s - merged[-1][1] <= period / 2:
                merged[-1][1] = max(merged[-1][1], e)
            else:
                merged.append([s, e])
        for s, e in merged:
            print("%s %.6f %.6f" % (nslc, s, e))


main()
