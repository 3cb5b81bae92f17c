"""The front page in Debian's headless Chromium, driven by Selenium: it
loads without an error in the browser's console, its chart shows the
archive's streams, and the link its form builds downloads records that
libmseed reads."""

import tempfile
import unittest
import urllib.parse

from serving import WORK, Server, archive, get, summary

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None


def start_chromium():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + tempfile.mkdtemp(dir=WORK)]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class LandingPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if webdriver is None:
            raise unittest.SkipTest("Selenium is missing (python3-selenium)")
        try:
            cls.browser = start_chromium()
        except WebDriverException as error:
            raise unittest.SkipTest("Chromium cannot start here: %s" % error.msg)
        cls.server = Server(archive())

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.stop()

    def test_the_page_shows_the_streams_and_builds_a_request_that_downloads_records(self):
        self.browser.get(self.server.url + "/")
        wait = WebDriverWait(self.browser, 20)
        wait.until(expected_conditions.presence_of_element_located(
            (By.CSS_SELECTOR, "#availability-chart g.stream rect")))
        errors = [entry for entry in self.browser.get_log("browser")
                  if entry["level"] in ("SEVERE", "ERROR", "WARNING")]
        self.assertEqual(errors, [])
        streams = [g.get_attribute("data-stream") for g in
                   self.browser.find_elements(By.CSS_SELECTOR, "#availability-chart g.stream")]
        self.assertEqual(streams, ["XX.DM01..HHE", "XX.DM01..HHN", "XX.DM01..HHZ",
                                   "XX.DM02.00.BHZ"])
        # Two bars for a stream with a gap.
        bars = self.browser.find_elements(
            By.CSS_SELECTOR, "#availability-chart g.stream[data-stream='XX.DM01..HHZ'] rect")
        self.assertEqual(len(bars), 2)
        rows = self.browser.find_elements(By.CSS_SELECTOR, "#streams tbody tr")
        self.assertEqual(len(rows), 4)

        # The form's link, as the page builds it, then changed by a person.
        link = self.browser.find_element(By.ID, "dataselect-link")
        start = self.browser.find_element(By.NAME, "start")
        start.clear()
        start.send_keys("2024-05-02T11:58:00")
        end = self.browser.find_element(By.NAME, "end")
        end.clear()
        end.send_keys("2024-05-02T12:10:00")
        href = link.get_attribute("href")
        query = urllib.parse.parse_qs(urllib.parse.urlparse(href).query)
        self.assertEqual(query["start"], ["2024-05-02T11:58:00"])
        self.assertEqual(link.get_attribute("download"), "")
        status, headers, body = get(href)
        self.assertEqual(status, 200)
        self.assertIn("attachment", headers["Content-Disposition"])
        records = summary(body)
        self.assertGreater(len(records), 0)
        self.assertTrue(all(r.startswith("XX_DM01__HHE ") for r in records))


if __name__ == "__main__":
    unittest.main()
