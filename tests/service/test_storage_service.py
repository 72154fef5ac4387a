"""Checks of the storage-service emulator on its own: answers a well-behaved client never asks
for, the content hash rule, and the token route's own rules (PKCE, single-use codes)."""

import base64
import hashlib
import http.client
import json
import os
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

import storage_service

TOKEN = "selftest-token"


def reference_content_hash(data):
    """The rule written out once more, block by block, independently of ContentHasher."""
    size = storage_service.BLOCK_SIZE
    digests = b"".join(hashlib.sha256(data[i:i + size]).digest()
                       for i in range(0, len(data), size))
    return hashlib.sha256(digests).hexdigest()


class ContentHash(unittest.TestCase):
    def test_matches_the_block_rule_at_the_block_edges(self):
        block = storage_service.BLOCK_SIZE
        for size in (0, 1, block - 1, block, block + 1, 2 * block + 3):
            data = os.urandom(size)
            hasher = storage_service.ContentHasher()
            # Fed in pieces that straddle the block edges.
            for start in range(0, size, 1_000_003):
                hasher.update(data[start:start + 1_000_003])
            self.assertEqual(hasher.hexdigest(), reference_content_hash(data), size)
        self.assertEqual(storage_service.ContentHasher().hexdigest(),
                         hashlib.sha256(b"").hexdigest())


class Running(unittest.TestCase):
    """An emulator of its own for each class of checks."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        certificate = os.path.join(cls.folder.name, "c.pem")
        key = os.path.join(cls.folder.name, "k.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", certificate],
                       check=True, capture_output=True)
        cls.storage = os.path.join(cls.folder.name, "storage")
        os.mkdir(cls.storage)
        cls.process = subprocess.Popen(
            [sys.executable, storage_service.__file__, "--storage", cls.storage,
             "--certificate", certificate, "--key", key, "--token", TOKEN],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        hello = json.loads(cls.process.stdout.readline())
        cls.port = hello["port"]
        cls.content_port = hello["content_port"]
        cls.context = ssl.create_default_context(cafile=certificate)

    @classmethod
    def tearDownClass(cls):
        cls.process.communicate('{"cmd": "stop"}\n', timeout=30)
        cls.folder.cleanup()

    def command(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def call(self, route, headers, body=b"", prefix="/2/files/", content=False):
        port = self.content_port if content else self.port
        connection = http.client.HTTPSConnection("127.0.0.1", port, context=self.context)
        try:
            connection.putrequest("POST", prefix + route)
            for name, value in headers:
                connection.putheader(name, value)
            connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def control(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        self.assertTrue(answer["ok"], answer)
        return answer

    def upload(self, path, data):
        headers = [("Authorization", "Bearer " + TOKEN),
                   ("Content-Type", "application/octet-stream"),
                   ("Dropbox-API-Arg", json.dumps({"path": path}))]
        status, body = self.call("upload", headers, data, content=True)
        self.assertEqual(status, 200, body)
        return json.loads(body)["content_hash"]

    def rpc(self, route, argument, token=TOKEN):
        return self.call(route, [("Authorization", "Bearer " + token),
                                 ("Content-Type", "application/json")],
                         json.dumps(argument).encode())


class Emulator(Running):
    def test_raw_non_ascii_in_the_argument_header_is_refused(self):
        headers = [("Authorization", "Bearer " + TOKEN),
                   ("Content-Type", "application/octet-stream"),
                   ("Dropbox-API-Arg", '{"path": "/été.txt"}'.encode("utf-8"))]
        status, body = self.call("upload", headers, b"x", content=True)
        self.assertEqual(status, 400)
        self.assertIn(b"could not decode input as JSON", body)
        self.assertEqual(os.listdir(self.storage), [])

    def test_a_silent_corruption_changes_one_byte_and_answers_what_was_kept(self):
        self.addCleanup(self.rpc, "delete_v2", {"path": "/corrupt"})
        self.control({"cmd": "corrupt", "name_suffix": ".ZIP.ini"})
        data = os.urandom(1000)
        cases = (("/corrupt/a.zip", data, False), ("/corrupt/a.zip.ini", data, True),
                 ("/corrupt/b.zip.ini", data, False))
        for path, sent, corrupted in cases:
            answered = self.upload(path, sent)
            with open(os.path.join(self.storage, path[1:]), "rb") as file:
                kept = file.read()
            self.assertEqual(answered, reference_content_hash(kept), path)
            changed = [i for i in range(len(sent)) if kept[i] != sent[i]]
            self.assertEqual(len(changed), 1 if corrupted else 0, path)
            self.assertEqual(len(kept), len(sent))
        self.control({"cmd": "corrupt", "route": "files/upload"})
        self.assertEqual(self.upload("/corrupt/empty", b""), reference_content_hash(b"\0"))

    def fetch(self, path, extra=()):
        """files/download of path: (status, headers, body); the body as far as it came."""
        connection = http.client.HTTPSConnection("127.0.0.1", self.content_port,
                                                 context=self.context)
        try:
            connection.putrequest("POST", "/2/files/download")
            for name, value in [("Authorization", "Bearer " + TOKEN),
                                ("Content-Type", "application/octet-stream"),
                                ("Dropbox-API-Arg", json.dumps({"path": path})), *extra]:
                connection.putheader(name, value)
            connection.putheader("Content-Length", "0")
            connection.endheaders()
            answer = connection.getresponse()
            try:
                body = answer.read()
            except http.client.IncompleteRead as cut:
                body = cut.partial
            return answer.status, dict(answer.getheaders()), body
        finally:
            connection.close()

    def test_a_download_gives_the_file_its_metadata_and_ranges(self):
        self.addCleanup(self.rpc, "delete_v2", {"path": "/down"})
        data = os.urandom(5 * storage_service.MIB + 3)
        content_hash = self.upload("/down/été.zip", data)
        status, headers, body = self.fetch("/down/été.zip")
        self.assertEqual((status, body), (200, data))
        metadata = json.loads(headers["Dropbox-API-Result"])
        self.assertTrue(headers["Dropbox-API-Result"].isascii())
        self.assertEqual((metadata["size"], metadata["content_hash"], metadata["name"]),
                         (len(data), content_hash, "été.zip"))
        self.assertNotIn(".tag", metadata)
        status, headers, body = self.fetch("/down/été.zip", [("Range", "bytes=1000-")])
        self.assertEqual((status, body), (206, data[1000:]))
        self.assertEqual(headers["Content-Range"], f"bytes 1000-{len(data) - 1}/{len(data)}")
        self.assertEqual(json.loads(headers["Dropbox-API-Result"]), metadata)
        for start in (len(data), len(data) + 5):
            status, headers, _ = self.fetch("/down/été.zip", [("Range", f"bytes={start}-")])
            self.assertEqual(status, 416, start)
            self.assertEqual(headers["Content-Range"], f"bytes */{len(data)}")
        self.control({"cmd": "fault", "kind": "whole", "route": "files/download"})
        self.assertEqual(self.fetch("/down/été.zip", [("Range", "bytes=1000-")])[::2],
                         (200, data))
        for path, summary in (("/down/missing", "path/not_found/"), ("/down", "path/not_file/")):
            status, _, body = self.fetch(path)
            self.assertEqual(status, 409, path)
            self.assertTrue(json.loads(body)["error_summary"].startswith(summary), body)

    def test_transfers_cut_stalled_or_garbled_on_demand(self):
        self.addCleanup(self.rpc, "delete_v2", {"path": "/cut"})
        data = os.urandom(3 * storage_service.MIB)
        self.upload("/cut/a.bin", data)
        self.control({"cmd": "fault", "kind": "cut", "route": "files/download",
                      "after_bytes": 12345})
        status, headers, body = self.fetch("/cut/a.bin")
        self.assertEqual((status, headers["Content-Length"], body),
                         (200, str(len(data)), data[:12345]))
        self.control({"cmd": "fault", "kind": "cut", "route": "files/download",
                      "after_bytes": 10, "stall": 1})
        started = time.monotonic()
        self.assertEqual(self.fetch("/cut/a.bin")[2], data[:10])
        self.assertGreaterEqual(time.monotonic() - started, 1)
        self.control({"cmd": "fault", "kind": "garble", "route": "files/download"})
        garbled = self.fetch("/cut/a.bin")[2]
        self.assertEqual(len(garbled), len(data))
        self.assertEqual([i for i in range(len(data)) if garbled[i] != data[i]], [len(data) // 2])
        # An upload cut on its way stores nothing, and is recorded with what arrived.
        self.command({"cmd": "clear_requests"})
        self.control({"cmd": "fault", "kind": "cut", "route": "files/upload", "part": "body",
                      "after_bytes": 4096})
        headers = [("Authorization", "Bearer " + TOKEN),
                   ("Content-Type", "application/octet-stream"),
                   ("Dropbox-API-Arg", '{"path": "/cut/b.bin"}')]
        with self.assertRaises((OSError, http.client.HTTPException)):
            self.call("upload", headers, data, content=True)
        self.assertFalse(os.path.exists(os.path.join(self.storage, "cut", "b.bin")))
        self.assertEqual([r["body_size"] for r in self.control({"cmd": "requests"})["requests"]],
                         [4096])

    def test_an_answer_drips_and_listings_can_page_without_end(self):
        self.control({"cmd": "fault", "kind": "drip", "route": "files/list_folder", "bytes": 4,
                      "interval": 0.2})
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.context)
        self.addCleanup(connection.close)
        body = b'{"path": ""}'
        connection.request("POST", "/2/files/list_folder", body,
                           {"Authorization": "Bearer " + TOKEN,
                            "Content-Type": "application/json"})
        started = time.monotonic()
        answer = connection.getresponse()
        self.assertEqual(answer.status, 200)
        first = answer.read(4)
        self.assertEqual(len(first), 4)
        self.assertLess(time.monotonic() - started, 1)
        rest = answer.read(8)
        self.assertGreaterEqual(time.monotonic() - started, 0.5)
        self.assertTrue((first + rest).startswith(b'{"entries"'))

        self.addCleanup(self.control, {"cmd": "set", "endless_listing": False})
        self.control({"cmd": "set", "endless_listing": True})
        status, page = self.rpc("list_folder", {"path": ""})
        cursors = set()
        for _ in range(5):
            self.assertEqual(status, 200)
            page = json.loads(page)
            self.assertTrue(page["has_more"])
            self.assertNotIn(page["cursor"], cursors)
            cursors.add(page["cursor"])
            status, page = self.rpc("list_folder/continue", {"cursor": page["cursor"]})

    def session_call(self, route, argument, piece):
        return self.call("upload_session/" + route,
                         [("Authorization", "Bearer " + TOKEN),
                          ("Content-Type", "application/octet-stream"),
                          ("Dropbox-API-Arg", json.dumps(argument))], piece, content=True)

    def test_a_session_of_spooled_chunks_stores_them_whole_with_their_content_hash(self):
        block = storage_service.BLOCK_SIZE
        # Chunks past the spooling size, at block edges (written into the session as they come)
        # and off them (spooled, then appended).
        for sizes in ((block, 2 * block, 12345), (block + 7, 3 * storage_service.MIB, block)):
            data = os.urandom(sum(sizes))
            pieces = []
            at = 0
            for size in sizes:
                pieces.append(data[at:at + size])
                at += size

            def session(route, argument, piece):
                status, body = self.session_call(route, argument, piece)
                self.assertEqual(status, 200, body)
                return json.loads(body) if body != b"null" else None

            started = session("start", {}, pieces[0])
            cursor = {"session_id": started["session_id"], "offset": len(pieces[0])}
            session("append_v2", {"cursor": cursor}, pieces[1])
            cursor["offset"] += len(pieces[1])
            path = "/session-%d.bin" % sizes[0]
            stored = session("finish", {"cursor": cursor, "commit": {"path": path}}, pieces[2])
            self.assertEqual(stored["content_hash"], reference_content_hash(data), sizes)
            with open(os.path.join(self.storage, path[1:]), "rb") as file:
                self.assertEqual(file.read(), data, sizes)
            os.remove(os.path.join(self.storage, path[1:]))

    def test_a_chunk_that_does_not_reach_its_session_leaves_it_as_it_was(self):
        block = storage_service.BLOCK_SIZE
        data = os.urandom(2 * block)
        # What fails is longer than what is sent again: none of it may stay past the session's end.
        failing = os.urandom(2 * block)
        append = "files/upload_session/append_v2"
        faults = (
            ("cut on its way", {"cmd": "fault", "kind": "cut", "route": append, "part": "body",
                                "after_bytes": block // 2}),
            ("answered 500 unread", {"cmd": "fault", "kind": "status", "route": append,
                                     "status": 500}),
            ("refused by its route", None),
        )
        for name, fault in faults:
            status, body = self.session_call("start", {}, data[:block])
            self.assertEqual(status, 200, body)
            cursor = {"session_id": json.loads(body)["session_id"], "offset": block}
            if fault is not None:
                self.control(fault)
                try:
                    status, body = self.session_call("append_v2", {"cursor": cursor}, failing)
                except (OSError, http.client.HTTPException):
                    status = None
                self.assertNotEqual(status, 200, name)
            else:
                # A finish without its commit, the chunk sent whole.
                status, body = self.session_call("finish", {"cursor": cursor}, failing)
                self.assertEqual(status, 400, name)
            # The session is still at its offset, and the chunk sent again is stored alone.
            status, body = self.session_call("append_v2", {"cursor": cursor}, data[block:])
            self.assertEqual(status, 200, (name, body))
            cursor["offset"] = len(data)
            path = "/again.bin"
            status, body = self.session_call(
                "finish", {"cursor": cursor, "commit": {"path": path}}, b"")
            self.assertEqual(status, 200, (name, body))
            self.assertEqual(json.loads(body)["content_hash"], reference_content_hash(data), name)
            with open(os.path.join(self.storage, path[1:]), "rb") as file:
                self.assertEqual(file.read(), data, name)
            os.remove(os.path.join(self.storage, path[1:]))

    def test_paths_never_leave_the_account(self):
        for path in ("/..", "/../outside", "/a/./b", "/a//b", "/a/"):
            status, body = self.rpc("create_folder_v2", {"path": path})
            self.assertEqual(status, 409, path)
            self.assertIn(b"malformed_path", body)
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "outside")))

    def test_the_root_is_an_empty_path(self):
        self.assertEqual(self.rpc("list_folder", {"path": "/"})[0], 400)
        self.assertEqual(self.rpc("list_folder", {"path": ""})[0], 200)

    def test_tokens(self):
        self.assertEqual(self.rpc("list_folder", {"path": ""}, token="other")[0], 401)
        self.assertEqual(self.rpc("list_folder", {"path": ""}, token="")[0], 400)

    def test_names_are_found_ignoring_letter_case(self):
        self.assertEqual(self.rpc("create_folder_v2", {"path": "/Case"})[0], 200)
        status, body = self.rpc("create_folder_v2", {"path": "/CASE"})
        self.assertEqual(status, 409)
        self.assertIn(b"path/conflict/folder", body)
        self.assertEqual(self.rpc("delete_v2", {"path": "/case"})[0], 200)
        self.assertFalse(os.path.exists(os.path.join(self.storage, "Case")))


    def test_each_route_is_served_by_its_own_host_only(self):
        self.assertEqual(self.rpc("list_folder", {"path": ""})[0], 200)
        status, body = self.call("list_folder", [("Authorization", "Bearer " + TOKEN),
                                                 ("Content-Type", "application/json")],
                                 b'{"path": ""}', content=True)
        self.assertEqual(status, 400, body)
        headers = [("Authorization", "Bearer " + TOKEN),
                   ("Content-Type", "application/octet-stream"),
                   ("Dropbox-API-Arg", '{"path": "/host.txt"}')]
        self.assertEqual(self.call("upload", headers, b"x")[0], 400)
        self.assertFalse(os.path.exists(os.path.join(self.storage, "host.txt")))

    def test_listings_follow_neither_names_nor_times(self):
        self.addCleanup(self.control, {"cmd": "set", "list_order": "shuffle"})
        names = [f"MvBcK {i:02d}" for i in range(8)]
        for age, name in enumerate(names):
            os.mkdir(os.path.join(self.storage, name))
            self.addCleanup(os.rmdir, os.path.join(self.storage, name))
            with open(os.path.join(self.storage, name + ".txt"), "w") as file:
                file.write(name)
            self.addCleanup(os.unlink, os.path.join(self.storage, name + ".txt"))
            os.utime(os.path.join(self.storage, name + ".txt"), (1e9 + age, 1e9 + age))

        def listed():
            status, body = self.rpc("list_folder", {"path": ""})
            self.assertEqual(status, 200)
            return [entry["name"] for entry in json.loads(body)["entries"]]

        by_name = sorted(listed(), key=str.lower)
        files_by_time = [name + ".txt" for name in names]
        shuffled = listed()
        self.assertNotEqual(shuffled, by_name)
        self.assertNotEqual([n for n in shuffled if n.endswith(".txt")], files_by_time)
        self.control({"cmd": "set", "list_order": "name"})
        self.assertEqual(listed(), by_name)
        self.control({"cmd": "set", "list_order": "reverse"})
        self.assertEqual(listed(), by_name[::-1])

    def test_metadata_tells_when_a_file_was_stored_and_its_absence_with_409(self):
        self.addCleanup(self.rpc, "delete_v2", {"path": "/meta"})
        self.upload("/meta/a.zip", b"archive")
        os.utime(os.path.join(self.storage, "meta", "a.zip"), (1795000000, 1795000000))
        status, body = self.rpc("get_metadata", {"path": "/META/a.zip"})
        self.assertEqual(status, 200, body)
        metadata = json.loads(body)
        self.assertEqual(metadata[".tag"], "file")
        self.assertEqual(metadata["server_modified"], "2026-11-18T11:06:40Z")
        self.assertEqual(metadata["client_modified"], "2026-11-18T11:06:40Z")
        self.assertEqual(metadata["path_display"], "/meta/a.zip")
        status, body = self.rpc("get_metadata", {"path": "/meta/b.zip"})
        self.assertEqual(status, 409)
        error = json.loads(body)
        self.assertTrue(error["error_summary"].startswith("path/not_found/"))
        self.assertEqual(error["error"], {".tag": "path", "path": {".tag": "not_found"}})
        self.assertEqual(self.rpc("get_metadata", {"path": "/meta"})[0], 200)

    def test_busy_answers_429_with_retry_after(self):
        self.control({"cmd": "fault", "kind": "busy", "route": "files/list_folder",
                      "retry_after": 3})
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.context)
        try:
            connection.request("POST", "/2/files/list_folder", b'{"path": ""}',
                               {"Authorization": "Bearer " + TOKEN,
                                "Content-Type": "application/json"})
            answer = connection.getresponse()
            body = json.loads(answer.read())
        finally:
            connection.close()
        self.assertEqual(answer.status, 429)
        self.assertEqual(answer.getheader("Retry-After"), "3")
        self.assertEqual(body["error"]["retry_after"], 3)
        self.assertEqual(self.rpc("list_folder", {"path": ""})[0], 200)

    def test_a_folder_past_the_download_limits_is_refused_with_409(self):
        self.addCleanup(self.rpc, "delete_v2", {"path": "/big"})
        os.mkdir(os.path.join(self.storage, "big"))
        # Sparse: no byte of it is written.
        with open(os.path.join(self.storage, "big", "big.zip"), "wb") as file:
            file.truncate(4_000_000_000)
        headers = [("Authorization", "Bearer " + TOKEN),
                   ("Content-Type", "application/octet-stream"),
                   ("Dropbox-API-Arg", '{"path": "/big"}')]
        status, body = self.call("download_zip", headers, content=True)
        self.assertEqual(status, 409)
        self.assertTrue(json.loads(body)["error_summary"].startswith("too_large/"))
        os.truncate(os.path.join(self.storage, "big", "big.zip"), 100)
        self.addCleanup(self.control, {"cmd": "set", "zip_entry_limit": 10000})
        # The top level folder and two files: three entries.
        self.control({"cmd": "set", "zip_entry_limit": 3})
        with open(os.path.join(self.storage, "big", "big.zip.ini"), "wb") as file:
            file.write(b"sidecar")
        status, body = self.call("download_zip", headers, content=True)
        self.assertEqual(status, 409)
        self.assertEqual(json.loads(body)["error"], {".tag": "too_many_files"})
        self.control({"cmd": "set", "zip_entry_limit": 4})
        self.assertEqual(self.call("download_zip", headers, content=True)[0], 200)
        # The folder as a whole: 107 bytes against a limit of 107.
        self.addCleanup(self.control, {"cmd": "set", "zip_folder_limit": 20_000_000_000})
        self.control({"cmd": "set", "zip_folder_limit": 107})
        status, body = self.call("download_zip", headers, content=True)
        self.assertEqual(status, 409)
        self.assertEqual(json.loads(body)["error"], {".tag": "too_large"})


class TokenRoute(Running):
    """Its own emulator: expiring every token would disturb the other checks."""

    APP = "k7app0test"

    def setUp(self):
        self.assertTrue(self.command({"cmd": "token_app", "app_key": self.APP})["ok"])

    def token_call(self, fields, content_type="application/x-www-form-urlencoded"):
        status, body = self.call("token", [("Content-Type", content_type)],
                                 urllib.parse.urlencode(fields).encode(), prefix="/oauth2/")
        return status, json.loads(body)

    def code_for(self, challenge):
        query = urllib.parse.urlencode({"client_id": self.APP, "response_type": "code",
                                        "token_access_type": "offline",
                                        "code_challenge": challenge,
                                        "code_challenge_method": "S256"})
        answer = self.command({"cmd": "token_authorize",
                               "url": f"https://127.0.0.1/oauth2/authorize?{query}"})
        self.assertTrue(answer["ok"], answer)
        return answer["code"]

    @staticmethod
    def challenge_of(verifier):
        digest = hashlib.sha256(verifier.encode()).digest()
        return base64.urlsafe_b64encode(digest).rstrip(b"=").decode()

    def exchange(self, code, verifier):
        return self.token_call({"grant_type": "authorization_code", "code": code,
                                "code_verifier": verifier, "client_id": self.APP})

    def test_a_code_is_granted_only_with_its_verifier_and_only_once(self):
        verifier = "v" * 43
        code = self.code_for(self.challenge_of(verifier))
        self.assertEqual(self.exchange(code, "w" * 43), (400, {
            "error": "invalid_grant",
            "error_description": "invalid authorization code or code verifier"}))
        # A refused attempt spends the code as well.
        self.assertEqual(self.exchange(code, verifier)[0], 400)

        code = self.code_for(self.challenge_of(verifier))
        status, grant = self.exchange(code, verifier)
        self.assertEqual(status, 200)
        self.assertEqual(grant["token_type"], "bearer")
        self.assertEqual(self.rpc("list_folder", {"path": ""}, grant["access_token"])[0], 200)
        self.assertEqual(self.exchange(code, verifier)[0], 400)

    def test_refresh_expiry_and_revocation(self):
        self.command({"cmd": "token_app", "app_key": self.APP, "refresh_token": "rt-self"})
        refresh = {"grant_type": "refresh_token", "refresh_token": "rt-self",
                   "client_id": self.APP}
        status, grant = self.token_call(refresh)
        self.assertEqual((status, grant["expires_in"]), (200, 14400))
        self.assertEqual(self.rpc("list_folder", {"path": ""}, grant["access_token"])[0], 200)

        self.command({"cmd": "token_expire"})
        status, body = self.rpc("list_folder", {"path": ""}, grant["access_token"])
        self.assertEqual(status, 401)
        self.assertEqual(json.loads(body)["error"][".tag"], "expired_access_token")

        # Armed for a route, the expiry waits for that route's next request.
        status, grant = self.token_call(refresh)
        self.command({"cmd": "token_expire", "route": "files/delete_v2"})
        self.assertEqual(self.rpc("list_folder", {"path": ""}, grant["access_token"])[0], 200)
        self.assertEqual(self.rpc("delete_v2", {"path": "/x"}, grant["access_token"])[0], 401)

        self.command({"cmd": "token_revoke", "refresh_token": "rt-self"})
        self.assertEqual(self.token_call(refresh)[1]["error"], "invalid_grant")
        for wrong in ({**refresh, "client_id": "other"}, {**refresh, "grant_type": "password"}):
            self.assertEqual(self.token_call(wrong)[0], 400)
        self.assertEqual(self.token_call(refresh, "application/json")[1]["error"],
                         "invalid_request")

    def test_an_address_without_offline_access_or_s256_gets_no_code(self):
        base = {"client_id": self.APP, "response_type": "code", "token_access_type": "offline",
                "code_challenge": self.challenge_of("v" * 43), "code_challenge_method": "S256"}
        for change in ({"token_access_type": "online"}, {"code_challenge_method": "plain"},
                       {"client_id": "unknown"}, {"code_challenge": "short"}):
            query = urllib.parse.urlencode({**base, **change})
            answer = self.command({"cmd": "token_authorize",
                                   "url": f"https://127.0.0.1/oauth2/authorize?{query}"})
            self.assertFalse(answer["ok"], change)


if __name__ == "__main__":
    unittest.main()
