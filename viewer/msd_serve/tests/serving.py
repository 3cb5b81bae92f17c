"""Test support for msd_serve's tests: the programs of the build, a test
archive made once per process (make_test_archive) with its time series
index (msd_index), and the server started for real on a free port of the
loopback address, its standard error (the access log) kept in a file."""

import atexit
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

BUILD = os.environ["SEISMO_BUILD"]  # the build folder
SERVE = os.path.join(BUILD, "viewer", "msd_serve")
CUT = os.path.join(BUILD, "viewer", "msd_cut")
INDEX = os.path.join(BUILD, "index", "msd_index")
DRUMLIN = os.environ["SEISMO_DRUMLIN"]  # the program as built
TOOLS = os.path.join(BUILD, "viewer", "msd_serve_tests")
WORK = tempfile.mkdtemp(prefix="msd_serve_test.")
atexit.register(shutil.rmtree, WORK, True)

_archive = None


def tool(name):
    return os.path.join(TOOLS, name)


def archive():
    """The test archive (see make_test_archive.cpp) with its index, made once."""
    global _archive
    if _archive is None:
        _archive = os.path.join(WORK, "sds")
        subprocess.run([tool("make_test_archive"), _archive], check=True)
        subprocess.run([INDEX, "-q", _archive], check=True, stdout=subprocess.DEVNULL)
    return _archive


class Server:
    """msd_serve on ARCHIVE with EXTRA options, on a free port."""

    def __init__(self, archive_dir, *extra):
        self.log_path = tempfile.mktemp(dir=WORK, suffix=".log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [SERVE, "--sds", archive_dir, "--listen", "127.0.0.1:0", *extra],
            stderr=self.log, stdin=subprocess.DEVNULL)
        deadline = time.time() + 10
        self.port = None
        while self.port is None and time.time() < deadline:
            found = re.search(r"on port (\d+)", self.log_text())
            if found:
                self.port = int(found.group(1))
            elif self.process.poll() is not None:
                raise RuntimeError("msd_serve ended: " + self.log_text())
            else:
                time.sleep(0.02)
        if self.port is None:
            raise RuntimeError("msd_serve did not start: " + self.log_text())
        self.url = "http://127.0.0.1:%d" % self.port

    def log_text(self):
        with open(self.log_path) as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        return self.process.returncode

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        self.stop()


class ServedArchive(unittest.TestCase):
    """Tests of one msd_serve on the test archive, started once for the
    class with SERVER_OPTIONS, after the class has laid out beside the
    archive what it needs (prepare)."""

    SERVER_OPTIONS = ()

    @classmethod
    def setUpClass(cls):
        cls.archive = archive()
        cls.prepare()
        cls.server = Server(cls.archive, *cls.SERVER_OPTIONS)

    @classmethod
    def prepare(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()


def get(url, data=None, headers=None):
    """(status, headers, body) of a request by Python's own HTTP client."""
    request = urllib.request.Request(url, data=data, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def curl(*arguments):
    """(status, body) of curl run with ARGUMENTS."""
    done = subprocess.run(["curl", "-s", "-g", "-o", "-", "-w", "\n%{http_code}", *arguments],
                          capture_output=True, check=False)
    body, _, status = done.stdout.rpartition(b"\n")
    return int(status or 0), body


def body_file(data):
    """A file holding DATA, for curl's --data-binary @FILE."""
    path = tempfile.mktemp(dir=WORK, suffix=".body")
    with open(path, "wb") as f:
        f.write(data)
    return "@" + path


def cut(archive_dir, start, end, *selects):
    """The bytes msd_cut takes out of the archive for the window."""
    out = tempfile.mktemp(dir=WORK, suffix=".msd")
    arguments = [CUT, "-o", out, "--sds", archive_dir, "--start", start, "--end", end]
    for s in selects:
        arguments += ["--select", s]
    done = subprocess.run(arguments, capture_output=True)
    if done.returncode != 0:
        return b""
    with open(out, "rb") as f:
        data = f.read()
    os.remove(out)
    return data


def summary(data):
    """libmseed's own reading of the records: a line per record; fails the
    test when libmseed cannot read them all."""
    path = tempfile.mktemp(dir=WORK, suffix=".msd")
    with open(path, "wb") as f:
        f.write(data)
    done = subprocess.run([tool("mseed_summary"), path], capture_output=True, text=True)
    os.remove(path)
    if done.returncode != 0:
        raise AssertionError("libmseed cannot read the answer: " + done.stderr)
    return done.stdout.splitlines()
