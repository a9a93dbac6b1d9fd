"""A headless Chromium driven over the DevTools protocol, with the standard library only.

Chromium reads the protocol's commands from its file descriptor 3 and writes replies and events
to descriptor 4 (--remote-debugging-pipe), one JSON message ending in a NUL byte each, so no
port and no WebSocket client are needed. Every wait is bounded; the browser dies with the
process that started it.

    with Browser() as browser:
        page = browser.new_page(1280, 800)
        page.open("http://127.0.0.1:8642/chordvolt/")
        page.value("document.title")
"""

import base64
import ctypes
import fcntl
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile

BOUND = 60  # seconds any one answer of the browser may take on a busy machine
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-extensions", "--disable-dev-shm-usage", "--hide-scrollbars", "--mute-audio",
         "--no-default-browser-check", "--remote-debugging-pipe"]


def executable():
    return shutil.which("chromium") or shutil.which("chromium-browser")


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self):
        self.process = None
        self.next_id = 0
        self.events = []
        self.pending = b""

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="chordvolt-chromium-")
        # Both ends kept above the descriptors the child gets, so that placing them on 3 and 4
        # cannot overwrite one another.
        commands_in, commands_out = os.pipe()
        replies_in, replies_out = os.pipe()
        high = [fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
                for fd in (commands_in, commands_out, replies_in, replies_out)]
        for fd in (commands_in, commands_out, replies_in, replies_out):
            os.close(fd)
        child_in, self.to_browser, self.from_browser, child_out = high

        def in_child():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)
            ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG

        self.log = open(os.path.join(self.profile, "chromium.log"), "w+")
        self.process = subprocess.Popen(
            [executable()] + FLAGS + ["--user-data-dir=" + self.profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            preexec_fn=in_child, close_fds=False)
        os.close(child_in)
        os.close(child_out)
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            try:
                self.send("Browser.close")
            except (BrowserError, OSError):
                pass
            try:
                self.process.wait(BOUND)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None
        for fd in (self.to_browser, self.from_browser):
            os.close(fd)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def output(self):
        """What Chromium printed, for a failing test's message."""
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()[-4000:]

    def read_message(self):
        while b"\0" not in self.pending:
            ready, _, _ = select.select([self.from_browser], [], [], BOUND)
            data = os.read(self.from_browser, 1 << 16) if ready else b""
            if not data:
                raise BrowserError("Chromium stopped answering:\n" + self.output())
            self.pending += data
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, **params):
        """The result of one command; events that arrive meanwhile are kept in order."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, method, session):
        while True:
            for n, event in enumerate(self.events):
                if event["method"] == method and event.get("sessionId") == session:
                    return self.events.pop(n)
            self.events.append(self.read_message())

    def new_page(self, width, height, mobile=False):
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, session)
        for domain in ("Page.enable", "Runtime.enable", "Log.enable"):
            self.send(domain, session)
        self.send("Emulation.setDeviceMetricsOverride", session, width=width, height=height,
                  deviceScaleFactor=1, mobile=mobile)
        return page


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def send(self, method, **params):
        return self.browser.send(method, self.session, **params)

    def open(self, url):
        self.forget_loads()
        self.send("Page.navigate", url=url)
        self.browser.wait_event("Page.loadEventFired", self.session)

    def forget_loads(self):
        self.browser.events = [e for e in self.browser.events
                               if not (e["method"] == "Page.loadEventFired"
                                       and e.get("sessionId") == self.session)]

    def value(self, expression):
        """The value of a JavaScript expression in the page (run by the browser's debugger,
        not by the page: the page's own rules forbid scripts)."""
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def click(self, selector):
        """A real mouse click in the middle of the element, scrolled into view as a person
        would, then the page it leads to."""
        box = self.value("(() => { const e = document.querySelector(%s);"
                         " e.scrollIntoView({block: 'center'});"
                         " const r = e.getBoundingClientRect();"
                         " return [r.x + r.width / 2, r.y + r.height / 2]; })()"
                         % json.dumps(selector))
        self.forget_loads()
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                      clickCount=1)
        self.browser.wait_event("Page.loadEventFired", self.session)

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def errors(self):
        """Console errors, uncaught exceptions and refused resources reported so far."""
        found = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            params = event.get("params", {})
            if event["method"] == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("text", "exception"))
            elif event["method"] == "Runtime.consoleAPICalled" and params.get("type") in (
                    "error", "assert"):
                found.append(json.dumps(params.get("args")))
            elif event["method"] == "Log.entryAdded" and params["entry"]["level"] == "error":
                found.append(params["entry"].get("text", ""))
        return found

    def drain(self):
        """Takes in the events the browser has sent without being asked."""
        while (b"\0" in self.browser.pending
               or select.select([self.browser.from_browser], [], [], 0)[0]):
            self.browser.events.append(self.browser.read_message())
