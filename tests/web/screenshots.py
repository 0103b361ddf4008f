"""The README's pictures of the web console, taken by headless Chromium from
a running fleet of simulated machines: the fleet, one machine, the
history and a machine's program library, 1920x1080 each.

    screenshots.py BUILD_DIR OUT_DIR"""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402
from plant import Plant, wait_until  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

COMMENTS = ["BRACKET", "BASE PLATE", "COVER", "SIDE PANEL", "HINGE", "MOUNTING PLATE", "GUSSET", "FLANGE",
            "DOOR SKIN", "SHELF", "CLIP", "END CAP", "TRAY", "RAIL"]


def main(build, out):
    machines = ["press%02d" % i for i in range(1, 25)]
    busy = ["press03", "press06", "press14", "press21"]
    with Plant(build, machines=machines, cncsim_options={m: ["--pace-in", "2400"] for m in busy}) as plant:
        client = plant.client("paula")
        for index, machine in enumerate(machines):
            for number in range(index % 5 + 2):
                name = "O%04d" % (100 + number * 7 + index)
                with open(os.path.join(plant.stores[machine], name), "wb") as program:
                    program.write(("%s (%s)\r\nG90 G01 X100. Y50. F2000\r\n" % (name, COMMENTS[(index + number) % len(COMMENTS)])
                                   + "G01 X12.5 Y7.25\r\n" * (40 * (number + 1)) + "M30\r\n").encode())
        ids = [client.post("/api/machines/%s/commands" % machine, {"op": "ReceiveDirectory"}).json()["id"]
               for machine in machines]
        for command in ids:
            plant.wait_result(client, command, 120)
        for machine in ("press01", "press02", "press05"):
            text = "O0042 (BRACKET)\r\nG90 G01 X100. Y50. F2000\r\nM30\r\n"
            plant.wait_result(client, client.post("/api/machines/%s/commands" % machine, {
                "op": "SendProgramAndSetup", "program": "O0042", "text": text}).json()["id"], 60)
        plant.wait_result(client, client.post("/api/machines/press02/commands", {
            "op": "ReceiveProgramAndSetup", "programs": "all", "replace": True, "include_text": True}).json()["id"], 60)
        client.post("/api/machines/press09/commands",
                    {"op": "ReceiveProgramAndSetup", "programs": ["O9999"], "replace": True})
        client.post("/api/machines/press12/commands",
                    {"op": "Mail", "from": "OFFICE", "to": "PRESS 12", "subject": "NEXT JOB", "message": "LOAD 2 SHEETS"})
        plant.simulators["press11"].send_signal(signal.SIGTERM)
        plant.services["press17"].send_signal(signal.SIGTERM)
        for machine in busy:
            text = "O0042 (BRACKET)\r\n" + "G01 X123.456 Y78.901 F2000\r\n" * 900 + "M30\r\n"
            client.post("/api/machines/%s/commands" % machine, {"op": "SendProgramAndSetup", "program": "O0042", "text": text})
        plant.wait_machines("busy", busy)
        plant.wait_machines("offline", ["press17"])
        time.sleep(3)

        browser = Browser(1920, 1080)
        try:
            driver = browser.driver
            driver.get(plant.url + "/")
            wait_until(lambda: driver.find_elements(By.ID, "login-user"), 20, "the login")
            driver.find_element(By.ID, "login-user").send_keys("paula")
            driver.find_element(By.ID, "login-password").send_keys(plant.password("paula"))
            driver.find_element(By.CSS_SELECTOR, "#login button").click()
            wait_until(lambda: len(driver.find_elements(By.CSS_SELECTOR, ".card")) == len(machines), 20, "the cards")
            time.sleep(1.5)
            driver.save_screenshot(os.path.join(out, "web-fleet.png"))

            driver.get(plant.url + "/#/machines/press03")
            wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, "#running progress"), 30, "press03's progress")
            rows = wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, "#directory-table input.pick"), 20, "the directory")
            rows[0].click()
            time.sleep(1)
            driver.save_screenshot(os.path.join(out, "web-machine.png"))

            driver.get(plant.url + "/#/history")
            first = wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, "tr.result"), 20, "the history")
            received = [row for row in first if "ReceiveProgramAndSetup" in row.text and "completed" in row.text]
            failed = [row for row in first if "failed" in row.text]
            for row in (received or first)[:1] + failed[:1]:
                row.click()
            time.sleep(0.5)
            driver.save_screenshot(os.path.join(out, "web-history.png"))

            # press05's O0042 released, then edited at the controller, then compared.
            plant.wait_result(client, client.post("/api/machines/press05/commands", {
                "op": "Release", "program": "O0042", "message": "first cut"}).json()["id"], 60)
            with open(os.path.join(plant.stores["press05"], "O0042"), "wb") as program:
                program.write(b"O0042 (BRACKET)\r\nG90 G01 X100. Y55. F1800\r\nM30\r\n")
            driver.get(plant.url + "/#/machines/press05")
            wait_until(lambda: driver.find_elements(By.ID, "library-program"), 20, "the program library")
            driver.find_element(By.ID, "library-program").send_keys("O0042")
            driver.find_element(By.ID, "library-compare-button").click()
            wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, "#library-compare table.side-by-side"), 60,
                       "the compare")
            time.sleep(1)
            driver.execute_script("document.getElementById('library-compare').scrollIntoView()")
            time.sleep(0.5)
            driver.save_screenshot(os.path.join(out, "web-library.png"))
        finally:
            browser.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
