"""A small client of Firefox's Marionette protocol, enough for the browser test:
a session, navigation, tabs, scripts and elements. Messages on the socket are
"LENGTH:JSON"; a command is [0, id, name, parameters] and its reply
[1, id, error, result]."""

import json
import socket
import time

# WebDriver names an element in a reply by this key.
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class MarionetteError(Exception):
    pass


class Marionette:
    def __init__(self, port, timeout=60):
        self._sock = self._connect(port, timeout)
        self._sock.settimeout(timeout)
        self._buffer = b""
        self._next_id = 0
        hello = self._receive()
        if hello.get("marionetteProtocol") != 3:
            raise MarionetteError(f"unexpected greeting {hello}")

    @staticmethod
    def _connect(port, timeout):
        # Firefox opens the port a moment after it writes the port's number.
        deadline = time.monotonic() + timeout
        while True:
            try:
                return socket.create_connection(("127.0.0.1", port), timeout=5)
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def _receive(self):
        while b":" not in self._buffer:
            self._fill()
        length, _, rest = self._buffer.partition(b":")
        self._buffer = rest
        while len(self._buffer) < int(length):
            self._fill()
        body, self._buffer = self._buffer[: int(length)], self._buffer[int(length):]
        return json.loads(body)

    def _fill(self):
        chunk = self._sock.recv(65536)
        if not chunk:
            raise MarionetteError("Firefox closed the connection")
        self._buffer += chunk

    def command(self, name, /, **parameters):
        self._next_id += 1
        body = json.dumps([0, self._next_id, name, parameters]).encode()
        self._sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            kind, message_id, error, result = self._receive()
            if kind == 1 and message_id == self._next_id:
                break
        if error:
            raise MarionetteError(f"{name}: {error.get('error')}: {error.get('message')}")
        return result

    def start_session(self):
        return self.command("WebDriver:NewSession", capabilities={"alwaysMatch": {}})

    def navigate(self, url):
        self.command("WebDriver:Navigate", url=url)

    def new_tab(self):
        self.switch_to(self.command("WebDriver:NewWindow", type="tab")["handle"])

    def switch_to(self, handle):
        self.command("WebDriver:SwitchToWindow", handle=handle, focus=True)

    def execute(self, script, *args):
        """Runs script as a function body in the page; a returned promise is awaited."""
        return self.command("WebDriver:ExecuteScript", script=script, args=list(args))["value"]

    def find(self, css):
        return self.command("WebDriver:FindElement", using="css selector", value=css)["value"][ELEMENT_KEY]

    def click(self, element):
        self.command("WebDriver:ElementClick", id=element)

    def property(self, element, name):
        return self.command("WebDriver:GetElementProperty", id=element, name=name)["value"]

    def close(self):
        try:
            self.command("WebDriver:DeleteSession")
        finally:
            self._sock.close()
