"""Checks of the storage-service emulator on its own: answers a well-behaved client never asks
for, and the content hash rule."""

import hashlib
import http.client
import json
import os
import ssl
import subprocess
import sys
import tempfile
import unittest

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


class Emulator(unittest.TestCase):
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
        cls.port = json.loads(cls.process.stdout.readline())["port"]
        cls.context = ssl.create_default_context(cafile=certificate)

    @classmethod
    def tearDownClass(cls):
        cls.process.communicate('{"cmd": "stop"}\n', timeout=30)
        cls.folder.cleanup()

    def call(self, route, headers, body=b""):
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.context)
        try:
            connection.putrequest("POST", "/2/files/" + route)
            for name, value in headers:
                connection.putheader(name, value)
            connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def rpc(self, route, argument, token=TOKEN):
        return self.call(route, [("Authorization", "Bearer " + token),
                                 ("Content-Type", "application/json")],
                         json.dumps(argument).encode())

    def test_raw_non_ascii_in_the_argument_header_is_refused(self):
        headers = [("Authorization", "Bearer " + TOKEN),
                   ("Content-Type", "application/octet-stream"),
                   ("Dropbox-API-Arg", '{"path": "/été.txt"}'.encode("utf-8"))]
        status, body = self.call("upload", headers, b"x")
        self.assertEqual(status, 400)
        self.assertIn(b"could not decode input as JSON", body)
        self.assertEqual(os.listdir(self.storage), [])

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


if __name__ == "__main__":
    unittest.main()
