"""The console's page in a real browser (Debian's headless Chromium through
chromium-driver and python3-selenium), against mosquitto, two simulated
machines with their services and the console, all started here: a
programmer logs in and sees both machines idle, sends a program by choosing
a file and watches its progress and result come without a reload, finds it
with its comment in the directory, receives it back into the browser byte
for byte, and cancels a long send that the controller then does not keep; a
viewer sees no Send or Delete and the API refuses the same requests; a
comment that is markup shows as text and runs nothing; five wrong passwords
end in 429."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plant import Plant, wait_until  # noqa: E402

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"

try:
    from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from browser import Browser, chromium_paths  # noqa: E402
except ImportError:  # python3-selenium is missing
    chromium_paths = None

SKIP = 77


def long_program(name, kilobytes):
    return ("%s (LONG)\r\n" % name + "G01 X123.456 Y78.901 F2000\r\n" * (kilobytes * 1024 // 28)).encode()


class ConsolePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # press08 takes the PC's bytes at 9600 baud: about a kilobyte a second.
        cls.plant = Plant(BUILD, cncsim_options={"press08": ["--pace-in", "9600"]}).__enter__()
        cls.browsers = []

    @classmethod
    def tearDownClass(cls):
        for browser in cls.browsers:
            browser.close()
        cls.plant.__exit__(None, None, None)

    def open(self, user=None, password=None):
        browser = Browser()
        self.browsers.append(browser)
        self.driver = browser.driver
        self.browser = browser
        self.driver.get(self.plant.url + "/")
        if user:
            self.log_in(user, password or self.plant.password(user))
            self.wait_for("#who-name", user)
        return browser

    def log_in(self, user, password):
        field = self.find("#login-user")
        field.clear()
        field.send_keys(user)
        self.find("#login-password").send_keys(password)
        self.find("#login button").click()

    def find(self, css, within=None):
        return wait_until(lambda: (within or self.driver).find_elements(By.CSS_SELECTOR, css), 20,
                          "the page to show " + css)[0]

    def click(self, css):
        """Clicks what `css` finds, again should the page have drawn it anew meanwhile (a
        machine's head is drawn again at every progress event)."""
        def clicked():
            try:
                self.find(css).click()
                return True
            except StaleElementReferenceException:
                return False
        wait_until(clicked, 20, "a click on " + css)

    def wait_for(self, css, text, seconds=30):
        def holding():
            try:
                return [e for e in self.driver.find_elements(By.CSS_SELECTOR, css) if text in e.text]
            except StaleElementReferenceException:
                return None
        return wait_until(holding, seconds, "%r in %s" % (text, css))[0]

    def shown(self, css):
        return [e for e in self.driver.find_elements(By.CSS_SELECTOR, css) if e.is_displayed()]

    def no_script_faults(self):
        faults = [entry["message"] for entry in self.browser.console_errors()
                  if entry["source"] != "network" or "Content Security Policy" in entry["message"]]
        self.assertEqual(faults, [])

    def choose_file(self, name, content):
        path = self.plant.path(name)
        with open(path, "wb") as file:
            file.write(content)
        self.find("#send-file").send_keys(path)
        wait_until(lambda: self.find("#send-name").get_attribute("value"), 10, "the program's name")

    def open_machine(self, machine):
        self.driver.get(self.plant.url + "/#/machines/" + machine)
        self.wait_for("#machine-name", machine)

    def read_directory(self):
        self.click("#receive-directory")
        self.wait_for("#notices", "ReceiveDirectory completed")

    def row(self, program):
        return self.find('#directory-table tr[data-program="%s"]' % program)

    def test_a_programmer_sends_a_file_watches_it_go_finds_it_and_receives_it_back(self):
        self.open("paula")
        cards = wait_until(lambda: {card.get_attribute("data-machine"): card.find_element(By.CSS_SELECTOR, ".badge").text
                                    for card in self.driver.find_elements(By.CSS_SELECTOR, ".card")}
                           if len(self.driver.find_elements(By.CSS_SELECTOR, ".card")) == 2 else None,
                           20, "two cards")
        self.assertEqual(cards, {"press07": "idle", "press08": "idle"})
        self.find('.card[data-machine="press08"] a.name').click()
        self.wait_for("#machine-name", "press08")
        self.driver.execute_script("window.notReloaded = true")
        program = long_program("O0042", 6).replace(b"(LONG)", b"(BRACKET 7)")
        self.choose_file("O0042.NC", program)
        self.assertEqual(self.find("#send-name").get_attribute("value"), "O0042")
        self.click("#send")
        seen = set()

        def moved():
            seen.add(self.driver.execute_script(
                "const bar = document.querySelector('#running progress'); return bar ? bar.value : 0"))
            return len([value for value in seen if 0 < value < len(program)]) >= 2
        wait_until(moved, 60, "the progress bar to move")
        self.wait_for("#notices", "SendProgramAndSetup completed", 120)
        self.assertTrue(self.driver.execute_script("return window.notReloaded === true"), "the page was reloaded")
        with open(os.path.join(self.plant.stores["press08"], "O0042"), "rb") as stored:
            self.assertEqual(stored.read(), program)
        self.wait_for("#machine-history", "O0042")
        self.read_directory()
        self.assertEqual(self.row("O0042").find_element(By.CSS_SELECTOR, ".comment").text, "BRACKET 7")
        self.row("O0042").find_element(By.CSS_SELECTOR, "input.pick").click()
        self.click("#download")
        self.wait_for("#notices", "ReceiveProgramAndSetup completed", 120)
        downloaded = os.path.join(self.browser.downloads, "O0042")
        wait_until(lambda: os.path.exists(downloaded) and os.path.getsize(downloaded) == len(program), 30,
                   "the download")
        with open(downloaded, "rb") as received:
            self.assertEqual(received.read(), program)
        self.no_script_faults()

    def test_a_long_send_cancelled_is_kept_nowhere(self):
        self.open("paula")
        self.open_machine("press08")
        self.choose_file("O0100.NC", long_program("O0100", 40))
        self.click("#send")
        self.click("#cancel-running")
        self.wait_for("#notices", "SendProgramAndSetup cancelled", 120)
        self.assertFalse(os.path.exists(os.path.join(self.plant.stores["press08"], "O0100")))
        self.no_script_faults()

    def test_a_viewer_sees_no_send_or_delete_and_the_api_refuses_them(self):
        self.open("vera")
        self.open_machine("press07")
        self.find("#directory-table")
        for css in ("#send-panel", "#send", "#delete", "#receive", "#write-schedule", "#mail-panel",
                    "#receive-directory"):
            self.assertEqual(self.shown(css), [], css)
        statuses = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const post = (body) => fetch("/api/machines/press07/commands", {method: "POST",
                headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)}).then((r) => r.status);
            Promise.all([post({op: "SendProgramAndSetup", program: "O0001", text: "O0001\\n"}),
                         post({op: "DeleteMutiProgramsAndSetup", programs: ["O0001"]})]).then(done);""")
        self.assertEqual(statuses, [403, 403])
        self.no_script_faults()

    def test_a_comment_that_is_markup_shows_as_text_and_runs_nothing(self):
        # The controller's directory ends a comment at its first ")", so the
        # markup calls alert without parentheses.
        hostile = "<img src=x onerror=alert`1`>"
        with open(os.path.join(self.plant.stores["press07"], "O0666"), "wb") as program:
            program.write(("O0666 (%s)\r\nM30\r\n" % hostile).encode())
        self.open("otto")
        self.open_machine("press07")
        self.driver.execute_script("window.alert = () => { window.alerted = true; }")
        self.read_directory()
        self.assertEqual(self.row("O0666").find_element(By.CSS_SELECTOR, ".comment").text, hostile)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#directory-table img"), [])
        time.sleep(0.5)
        self.assertIsNone(self.driver.execute_script("return window.alerted"))
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text
        self.no_script_faults()

    def test_five_wrong_passwords_end_in_429(self):
        self.plant.add_user("lena", "operator")
        self.open()
        for _ in range(5):
            self.log_in("lena", "wrong")
            self.wait_for("#login-notice", "wrong user or password")
            self.driver.execute_script("document.getElementById('login-notice').textContent = ''")
        self.log_in("lena", self.plant.password("lena"))
        self.wait_for("#login-notice", "too many wrong passwords")
        self.assertEqual(self.shown("#who"), [])

    def test_each_view_has_its_address_and_back_returns(self):
        self.open("otto")
        self.driver.get(self.plant.url + "/#/history")
        self.find("#history-filter")
        self.driver.get(self.plant.url + "/#/machines/press07")
        self.wait_for("#machine-name", "press07")
        self.driver.back()
        self.find("#history-filter")
        self.driver.back()
        self.find("#fleet")
        self.no_script_faults()


if __name__ == "__main__":
    if chromium_paths is None or not chromium_paths():
        print("skipped: no chromium, chromium-driver or python3-selenium (scripts/install-deps.sh)")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
