#!/usr/bin/env python3
"""The phone page in a real browser: headless Chromium through WebDriver,
against the loopback harness (page_harness), which answers through the
desktop's own dialect.

    phone_page_test.py HARNESS ARTEFACTS-FOLDER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

TOKEN = "Zm9vYmFyLXRva2VuLW9mLWEtdGVzdC1vbmx5LTEyMzQ1"
CLAUDE = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"


def wait(predicate, what, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if predicate():
                return
        except Exception:  # an element between renders
            pass
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def main():
    harness, artefacts = sys.argv[1], sys.argv[2]
    os.makedirs(artefacts, exist_ok=True)
    server = subprocess.Popen([harness, TOKEN], stdout=subprocess.PIPE, text=True)
    profile = tempfile.mkdtemp()
    driver = None
    try:
        port = int(server.stdout.readline())
        base = "http://127.0.0.1:%d" % port

        def harness_says(path):
            with urllib.request.urlopen(base + "/harness/" + path, timeout=5) as answer:
                return json.loads(answer.read())

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=390,844", "--user-data-dir=" + profile):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                  options=options)

        # Pairing takes the token from the fragment and takes the fragment away.
        driver.get(base + "/#t=" + TOKEN)
        wait(lambda: "#" not in driver.current_url, "the fragment to go")
        assert driver.execute_script("return localStorage.getItem('orvane.token')") == TOKEN
        wait(lambda: len(driver.find_elements(By.CSS_SELECTOR, ".card")) == 2, "two cards")

        # Desktop texts are text: the title's markup is shown, not made.
        titles = [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".title")]
        assert "<b>x</b>" in titles, titles
        assert not driver.find_elements(By.CSS_SELECTOR, ".title b")
        # Two projects: the tabs; quotas at 80 and 93: the red pill of the second.
        tabs = [e.text for e in driver.find_elements(By.CSS_SELECTOR, ".tab")]
        assert tabs[0].startswith("All projects") and len(tabs) == 3, tabs
        pill = driver.find_element(By.ID, "limits")
        assert pill.text == "Weekly 93%" and "bad" in pill.get_attribute("class"), pill.text
        # The waiting session is open with its question and its feed.
        wait(lambda: "fix the parser" in driver.find_element(By.CSS_SELECTOR, ".view").text, "the feed")
        assert "Edit: src/parser.c" in driver.find_element(By.CSS_SELECTOR, ".question").text
        driver.save_screenshot(os.path.join(artefacts, "phone-waiting.png"))

        # Approve answers the question shown and stays disabled until the answer.
        driver.find_element(By.CSS_SELECTOR, "button.approve").click()
        assert not driver.find_element(By.CSS_SELECTOR, "button.approve").is_enabled()
        wait(lambda: not driver.find_elements(By.CSS_SELECTOR, "button.approve"), "the answer")
        sent = harness_says("commands")
        assert sent == [{"action": "approve", "session": CLAUDE, "questionID": "7-1f2e3d"}], sent
        driver.save_screenshot(os.path.join(artefacts, "phone-answered.png"))

        # A stalled desktop: the banner, then back once it answers again.
        harness_says("down")
        banner = driver.find_element(By.ID, "offline")
        wait(lambda: banner.is_displayed() and banner.text == "Disconnected. Reconnecting…", "the offline banner")
        harness_says("up")
        wait(lambda: not banner.is_displayed(), "the banner to go", seconds=20)

        # A revoked token unpairs: the pairing screen, nothing stored.
        harness_says("unauthorized")
        wait(lambda: driver.find_element(By.ID, "pairing").is_displayed(), "the pairing screen", seconds=20)
        assert driver.execute_script("return localStorage.getItem('orvane.token')") is None
        assert driver.find_element(By.CSS_SELECTOR, "#pairing h1").text == "Pair this phone"
        print("phone_page_test: pairing, cards, approve, reconnect and unpairing work")
    finally:
        if driver is not None:
            driver.quit()
        server.kill()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
