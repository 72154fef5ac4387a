#!/usr/bin/env python3
"""The Linux side of the tests that run under Wine.

A Windows test program cannot wait on a Linux program it starts, and the storage-service emulator
and the independent readers (unzip, Python's zipfile, age, openssl) are Linux programs. So this host,
started by scripts/windows-test.sh before the tests, runs them on the tests' behalf. It listens on
127.0.0.1 only and answers only requests that carry its key; the tests find both in the environment
(KESTROVA_TEST_HOST, KESTROVA_TEST_HOST_KEY), which Wine hands on to Windows programs.

Requests are POSTs of one JSON object, answered with one JSON object:

  /run        {"program": "unzip", "arguments": [...], "folder": "C:\\..."}
              runs one of the allowed readers to its end (two minutes at most):
              {"exit_code": N, "output": "standard output and error"}; exit_code -1 when it did
              not end in time
  /emulator   {"arguments": [...]} starts tests/service/storage_service.py with these arguments;
              without --certificate and --key it serves the test authority's certificate, which
              scripts/windows-test.sh put into the Wine prefix's root store:
              {"id": N, "hello": {first line of the emulator}}
  /emulator/N {a control command of the emulator}: its answer line; {"cmd": "stop"} ends it

Every argument and folder that is a Windows path (C:\\..., Z:\\...) is given to the Linux program
as the Unix path Wine keeps it at. Emulators still running when the host ends are stopped.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_LIMIT_SECONDS = 120
# The readers and tools the tests may ask for, by name; anything else is refused.
ALLOWED = {"python3", "sh", "unzip", "zip", "md5sum", "rm", "openssl", "age", "age-keygen"}
WINDOWS_PATH = re.compile(r"^([A-Za-z]):[\\/]")


class Paths:
    """Windows paths of the prefix's drives, as Unix paths."""

    def __init__(self, prefix):
        self.prefix = prefix

    def unix(self, text):
        match = WINDOWS_PATH.match(text)
        if not match:
            return text
        drive = os.path.realpath(
            os.path.join(self.prefix, "dosdevices", match.group(1).lower() + ":"))
        rest = text[3:].replace("\\", "/")
        return os.path.join(drive, rest) if rest else drive


class Emulator:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, encoding="utf-8")
        self.lock = threading.Lock()
        self.hello = self.process.stdout.readline()
        if not self.hello:
            raise RuntimeError("the storage service does not start")

    def exchange(self, line):
        with self.lock:
            self.process.stdin.write(line.strip() + "\n")
            self.process.stdin.flush()
            answer = self.process.stdout.readline()
        if not answer:
            raise RuntimeError("the storage service does not answer")
        return answer

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Host:
    def __init__(self, paths, authority, key):
        self.paths = paths
        self.authority = authority  # (certificate, key) files of the test authority
        self.key = key
        self.emulators = {}
        self.next_id = 1
        self.lock = threading.Lock()

    def run(self, request):
        program = request.get("program", "")
        name = os.path.basename(program)
        if name not in ALLOWED or (os.path.isabs(program) and not os.access(program, os.X_OK)):
            raise ValueError(f"the test host runs no {program!r}")
        arguments = [self.paths.unix(str(argument)) for argument in request.get("arguments", [])]
        folder = self.paths.unix(request.get("folder") or "") or None
        environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        try:
            done = subprocess.run([program] + arguments, cwd=folder, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=RUN_LIMIT_SECONDS, env=environment)
        except subprocess.TimeoutExpired:
            return {"exit_code": -1, "output": "no end within two minutes"}
        except OSError as error:
            return {"exit_code": -1, "output": str(error)}
        return {"exit_code": done.returncode,
                "output": done.stdout.decode("utf-8", errors="replace")}

    def start_emulator(self, request):
        arguments = [self.paths.unix(str(argument)) for argument in request.get("arguments", [])]
        if "--certificate" not in arguments:
            arguments += ["--certificate", self.authority[0], "--key", self.authority[1]]
        command = [sys.executable, "-B", os.path.join(HERE, "storage_service.py")] + arguments
        emulator = Emulator(command)
        with self.lock:
            number = self.next_id
            self.next_id += 1
            self.emulators[number] = emulator
        return {"id": number, "hello": json.loads(emulator.hello)}

    def command(self, number, request):
        with self.lock:
            emulator = self.emulators.get(number)
        if emulator is None:
            raise ValueError(f"no emulator {number}")
        answer = json.loads(emulator.exchange(json.dumps(request)))
        if request.get("cmd") == "stop":
            emulator.stop()
            with self.lock:
                self.emulators.pop(number, None)
        return answer

    def stop(self):
        with self.lock:
            emulators = list(self.emulators.values())
            self.emulators.clear()
        for emulator in emulators:
            emulator.stop()


def handler_for(host):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *arguments):
            pass

        def do_POST(self):
            try:
                if self.headers.get("X-Test-Host-Key") != host.key:
                    return self.answer(403, {"error": "wrong key"})
                length = int(self.headers.get("Content-Length") or 0)
                request = json.loads(self.rfile.read(length) or b"{}")
                if self.path == "/run":
                    return self.answer(200, host.run(request))
                if self.path == "/emulator":
                    return self.answer(200, host.start_emulator(request))
                match = re.fullmatch(r"/emulator/(\d+)", self.path)
                if match:
                    return self.answer(200, host.command(int(match.group(1)), request))
                return self.answer(404, {"error": f"no route {self.path}"})
            except Exception as error:  # the test's mistake or a reader that failed: say it
                return self.answer(500, {"error": str(error)})

        def answer(self, status, document):
            body = json.dumps(document).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="the Wine prefix the tests run in")
    parser.add_argument("--certificate", required=True, help="the test authority's certificate")
    parser.add_argument("--key", required=True, help="the test authority's private key")
    arguments = parser.parse_args()
    key = os.environ.get("KESTROVA_TEST_HOST_KEY", "")
    if len(key) < 16:
        parser.error("KESTROVA_TEST_HOST_KEY must hold a key of 16 characters or more")

    host = Host(Paths(arguments.prefix), (arguments.certificate, arguments.key), key)
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler_for(host))
    server.daemon_threads = True
    print(json.dumps({"port": server.server_address[1]}), flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        sys.stdin.read()  # runs until the script that started it closes standard input
    finally:
        server.shutdown()
        host.stop()


if __name__ == "__main__":
    main()
