#!/usr/bin/env python3
"""A stand-in for the cloud storage service (HTTP API, version 2) that the tests talk to.

It serves HTTPS on 127.0.0.1 with the certificate it is given, keeps the account's files in a
folder on disk (the account's root), and answers the calls Kestrova makes with the service's real
success and error answers: list_folder and list_folder/continue, get_metadata, create_folder_v2,
delete_v2, upload, the upload session (start, append_v2, finish), download (with range requests),
download_zip, and the OAuth token route (oauth2/token: refresh, and the exchange of a code with
PKCE).

Like the service, it serves the RPC routes (and the token route) on one host and the content routes
(uploads, downloads) on another: two ports, so that a call sent to the wrong host is refused.
Listings come in no promised order: a seeded shuffle, neither by name nor by time when it can help
it. A file's "server_modified" is the time its data was stored: its modification time on disk, so a
test sets it with os.utime. download_zip refuses past the service's limits with its 409 answers.

The test that started it drives it through standard input, one JSON command a line, and reads one
JSON answer a line on standard output. The first line it prints is
{"port": RPC port, "content_port": content port}. Commands:

  {"cmd": "requests"}          every request received so far, in order (control traffic excluded),
                               each with the host ("rpc" or "content") that received it
  {"cmd": "clear_requests"}
  {"cmd": "fault", "kind": "status" | "stall" | "drop" | "trickle", "route": "files/upload",
   "count": 1, "status": 503, "body": "..." or "body_base64": "...", "content_type": "...",
   "headers": {...}, "seconds": 5, "bytes_per_second": N}
                               the next matching request(s) get the fault: an answer instead of
                               the route's, a stall before answering, a connection closed without
                               answer, or a body read slowly (then answered as usual)
  {"cmd": "fault", "kind": "cut", "route": ..., "part": "body" | "answer", "after_bytes": N,
   "stall": S}                 the connection is closed after N bytes of the request's body (an
                               upload cut on its way) or of the answer's body (a download cut),
                               the transfer standing still for S seconds first when given (a
                               stall; S past the client's time-out)
  {"cmd": "fault", "kind": "whole", "route": "files/download", "count": 1}
                               the next download answers 200 with the whole file, whatever its
                               Range header asks for
  {"cmd": "fault", "kind": "garble", "route": "files/download", "count": 1}
                               the next answer's body goes out with its middle byte changed (the
                               metadata still tells the file as stored)
  {"cmd": "fault", "kind": "lose", "route": ..., "count": 1}
                               the request is carried out, then the connection closed before
                               the answer: an answer lost on the way
  {"cmd": "fault", "kind": "busy", "route": ..., "count": 1, "retry_after": 1}
                               the service's 429 too_many_requests, with "Retry-After" and
                               "retry_after" in its body; "retry_after": null sends neither
  {"cmd": "fault", "kind": "drip", "route": ..., "count": 1, "bytes": 1, "interval": 2}
                               the answer's head goes out at once, then its body a few bytes at
                               a time, "bytes" every "interval" seconds: a peer that answers
                               without end, never quite silent
  {"cmd": "corrupt", "route": "files/upload", "name_suffix": ".zip.ini", "count": 1}
                               the next uploaded file(s) stored (through route, with a path that
                               ends with name_suffix ignoring letter case, when given) are kept
                               with one byte changed, an empty one with one byte added, and the
                               answer carries the hash of what was kept: a service that corrupts
                               silently
  {"cmd": "set", "single_upload_limit": N, "list_page_size": N, "zip_method": "stored",
   "list_order": "shuffle" | "name" | "reverse", "list_seed": N, "zip_folder_limit": N,
   "zip_file_limit": N, "zip_entry_limit": N, "endless_listing": true}
                               endless_listing: every listing page says "has_more" with a new
                               cursor, whatever is left
  {"cmd": "token_app", "app_key": K, "refresh_token": R}
                               an application the account allowed; R (optional) a refresh
                               token already granted to it
  {"cmd": "token_lifetime", "seconds": S}   lifetime of the access tokens issued from now on
  {"cmd": "token_expire", "route": "files/upload", "revoke": false}
                               every access token issued so far, and the fixed one, lapses: now,
                               or when the next request of the route arrives; with revoke, every
                               refresh token is revoked as well
  {"cmd": "token_revoke", "refresh_token": R}
  {"cmd": "token_authorize", "url": U}
                               the owner allows the application at the authorisation address U;
                               answers {"code": C}, the code the browser shows
  {"cmd": "token_calls"}       {"calls": {"refresh_token": N, "authorization_code": N}}
  {"cmd": "stop"}              (end of input stops it as well)

Standard library only.
"""

import argparse
import base64
import datetime
import hashlib
import http.server
import json
import os
import random
import re
import secrets
import shutil
import socket
import socketserver
import ssl
import sys
import tempfile
import threading
import time
import traceback
import urllib.parse
import zipfile

MIB = 1024 * 1024
GB = 1000 * 1000 * 1000  # the service's limits are published in decimal units
BLOCK_SIZE = 4 * MIB  # the service's content-hash block
RECORDED_BODY_BYTES = MIB  # of each request body kept in the record
SPOOL_IN_MEMORY = MIB  # bodies above this are spooled to disk while they arrive


class ContentHasher:
    """The service's content hash: SHA-256 of the concatenated SHA-256 digests of 4 MiB blocks."""

    def __init__(self):
        self._digests = hashlib.sha256()
        self._blocks = []  # the digests of the whole blocks, for extend
        self._block = hashlib.sha256()
        self._in_block = 0

    def update(self, data):
        view = memoryview(data)
        while view:
            take = min(len(view), BLOCK_SIZE - self._in_block)
            self._block.update(view[:take])
            self._in_block += take
            view = view[take:]
            if self._in_block == BLOCK_SIZE:
                self._add_block(self._block.digest())
                self._block = hashlib.sha256()
                self._in_block = 0

    def _add_block(self, digest):
        self._digests.update(digest)
        self._blocks.append(digest)

    def extend(self, other):
        """Goes on with what other hashed, as if it had been given here: only at a block's start,
        where other's blocks are this one's next. False, changing nothing, anywhere else."""
        if self._in_block:
            return False
        for digest in other._blocks:
            self._add_block(digest)
        self._block = other._block.copy()
        self._in_block = other._in_block
        return True

    def hexdigest(self):
        digests = self._digests.copy()
        if self._in_block:
            digests.update(self._block.digest())
        return digests.hexdigest()


def content_hash_of_file(path):
    hasher = ContentHasher()
    with open(path, "rb") as file:
        while chunk := file.read(MIB):
            hasher.update(chunk)
    return hasher.hexdigest()


class ApiError(Exception):
    """An answer other than success, raised anywhere in a route."""

    def __init__(self, status, body, content_type="text/plain; charset=utf-8"):
        super().__init__(status)
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.content_type = content_type


def bad_request(route, message):
    return ApiError(400, f'Error in call to API function "{route}": {message}')


def route_error(tags, leaf=None):
    """A 409 error document: tags ["path", "not_found"] gives the summary "path/not_found/..."
    (the service ends it with a varying number of dots) and the nested error object."""
    error = dict(leaf or {})
    error[".tag"] = tags[-1]
    for tag in reversed(tags[:-1]):
        error = {".tag": tag, tag: error}
    summary = "/".join(tags) + "/" + "." * (1 + secrets.randbelow(3))
    return ApiError(409, json.dumps({"error_summary": summary, "error": error}),
                    "application/json")


class Body:
    """A request body, read whole before the route runs: small ones in memory, large ones spooled
    to a file in the work folder, or written straight into the upload session it goes on (see
    claim_session). Carries the content hash and the recorded prefix."""

    def __init__(self, work, session=None, lock=None):
        self._work = work
        self._memory = bytearray()
        self._file = None
        self.path = None
        self.size = 0
        self.prefix = bytearray()
        self.hasher = ContentHasher()
        # Written into the session's file at its end, appended once its route takes it, cut off
        # again otherwise; lost when another request appended there first.
        self.session = session
        self._service_lock = lock
        self.lost = False
        self.committed = False
        if session is not None:
            self._offset = session["size"]
            self._descriptor = os.open(session["path"], os.O_WRONLY)

    def add(self, data):
        if len(self.prefix) < RECORDED_BODY_BYTES:
            self.prefix += data[:RECORDED_BODY_BYTES - len(self.prefix)]
        self.hasher.update(data)
        if self.session is not None:
            with self.session["write_lock"]:
                if not self.lost:
                    os.pwrite(self._descriptor, data, self._offset + self.size)
            self.size += len(data)
            return
        self.size += len(data)
        if self._file is None and len(self._memory) + len(data) > SPOOL_IN_MEMORY:
            descriptor, self.path = tempfile.mkstemp(dir=self._work, prefix="body-")
            self._file = os.fdopen(descriptor, "wb")
            self._file.write(self._memory)
            self._memory = bytearray()
        if self._file is not None:
            self._file.write(data)
        else:
            self._memory += data

    def finish(self):
        if self._file is not None:
            self._file.close()

    def chunks(self):
        if self.path is None:
            yield bytes(self._memory)
            return
        with open(self.path, "rb") as file:
            while chunk := file.read(MIB):
                yield chunk

    def store_as(self, target):
        """Puts the body at target, moving the spooled file when there is one."""
        if self.path is not None:
            os.replace(self.path, target)
            self.path = None
        else:
            with open(target, "wb") as file:
                file.write(self._memory)

    def discard(self):
        if self.path is not None and os.path.exists(self.path):
            os.unlink(self.path)
        if self.session is None:
            return
        with self._service_lock:
            if not self.committed and not self.lost:
                os.ftruncate(self._descriptor, self.session["size"])
            if self.session["writer"] is self:
                self.session["writer"] = None
        os.close(self._descriptor)
        self.session = None


def claim_session(service, route, headers):
    """The upload session a chunk goes on, when the chunk may be written straight into it as it
    arrives: at the session's end, on a block's edge, and no other chunk being written there. The
    service stores a chunk as it comes; a copy made afterwards would cost a session what a single
    upload does not."""
    if route not in ("files/upload_session/append_v2", "files/upload_session/finish"):
        return None
    try:
        cursor = json.loads(headers.get("Dropbox-API-Arg", "")).get("cursor")
        session = service.sessions.get(cursor["session_id"])
        offset = cursor["offset"]
    except (ValueError, AttributeError, TypeError, KeyError):
        return None
    if session is None or session["closed"] or session["writer"] is not None \
            or offset != session["size"] or session["size"] % BLOCK_SIZE:
        return None
    return session


class Tokens:
    """The account's access tokens and the OAuth token route.

    The token given on the command line is accepted until a test expires it. Applications that a
    test registers hold refresh tokens, preset by the test or granted by the exchange of a code
    (PKCE, S256); the access tokens the route issues lapse after the lifetime a test sets, the
    service's four hours unless told. A revoked refresh token is refused with invalid_grant, and
    the access tokens issued from it with invalid_access_token. Callers hold the service's lock."""

    COMMANDS = ("token_app", "token_lifetime", "token_expire", "token_revoke", "token_authorize",
                "token_calls")
    GRANT_TYPES = ("refresh_token", "authorization_code")

    def __init__(self, token):
        # access token -> {"expires": monotonic time or None, "refresh": refresh token or None}
        self._access = {token: {"expires": None, "refresh": None}}
        self._apps = set()
        self._refresh = {}  # refresh token -> {"app": key, "revoked": bool}
        self._codes = {}  # code -> {"app": key, "challenge": S256 challenge}
        self._lifetime = 14400.0
        self._calls = dict.fromkeys(self.GRANT_TYPES, 0)
        self._armed = {}  # route -> {"revoke": bool}: an expiry for its next request

    def check(self, token, route):
        """None when the token is good, else the ".tag" of the 401 error. An expiry armed for
        the route strikes first."""
        armed = self._armed.pop(route, None)
        if armed is not None:
            self.expire(revoke=armed["revoke"])
        access = self._access.get(token)
        if access is None:
            return "invalid_access_token"
        if access["expires"] is not None and time.monotonic() >= access["expires"]:
            return "expired_access_token"
        grant = self._refresh.get(access["refresh"])
        if grant is not None and grant["revoked"]:
            return "invalid_access_token"
        return None

    def control(self, command):
        name = command["cmd"]
        if name == "token_app":
            self._apps.add(command["app_key"])
            if command.get("refresh_token"):
                self._refresh[command["refresh_token"]] = {"app": command["app_key"],
                                                           "revoked": False}
            return {}
        if name == "token_lifetime":
            self._lifetime = float(command["seconds"])
            return {}
        if name == "token_expire":
            revoke = bool(command.get("revoke", False))
            if "route" in command:
                self._armed[command["route"]] = {"revoke": revoke}
            else:
                self.expire(revoke)
            return {}
        if name == "token_revoke":
            self._refresh[command["refresh_token"]]["revoked"] = True
            return {}
        if name == "token_authorize":
            return {"code": self.authorize(command["url"])}
        return {"calls": dict(self._calls)}

    def expire(self, revoke):
        now = time.monotonic()
        for access in self._access.values():
            access["expires"] = now
        if revoke:
            for grant in self._refresh.values():
                grant["revoked"] = True

    def authorize(self, url):
        """What the owner's browser gets after allowing the application at the address: the code
        to paste. A malformed address is the client's mistake, reported to the test."""
        address = urllib.parse.urlsplit(url)
        if not address.path.endswith("/oauth2/authorize"):
            raise ValueError(f"not an authorisation address: {address.path}")
        query = urllib.parse.parse_qs(address.query, keep_blank_values=True)
        if any(len(values) != 1 for values in query.values()):
            raise ValueError("a parameter is repeated")
        field = {key: values[0] for key, values in query.items()}
        expected = {"response_type": "code", "token_access_type": "offline",
                    "code_challenge_method": "S256"}
        for key, value in expected.items():
            if field.get(key) != value:
                raise ValueError(f"{key} must be {value}, not {field.get(key)!r}")
        if field.get("client_id") not in self._apps:
            raise ValueError("unknown client_id")
        if not re.fullmatch(r"[A-Za-z0-9_-]{43}", field.get("code_challenge", "")):
            raise ValueError("code_challenge is not an S256 challenge")
        code = secrets.token_urlsafe(32)
        self._codes[code] = {"app": field["client_id"], "challenge": field["code_challenge"]}
        return code

    def grant(self, handler, body):
        """The token route: a refresh, or the exchange of a code for a lasting grant."""
        content_type = handler.headers.get("Content-Type", "")
        if content_type.split(";")[0].strip().lower() != "application/x-www-form-urlencoded":
            raise oauth_error("invalid_request", "expected a form-encoded body")
        try:
            query = urllib.parse.parse_qs(b"".join(body.chunks()).decode("ascii"),
                                          keep_blank_values=True, strict_parsing=True)
        except (UnicodeDecodeError, ValueError):
            raise oauth_error("invalid_request", "the body is not form-encoded") from None
        if any(len(values) != 1 for values in query.values()):
            raise oauth_error("invalid_request", "a parameter is repeated")
        field = {key: values[0] for key, values in query.items()}
        grant_type = field.get("grant_type")
        if grant_type not in self.GRANT_TYPES:
            raise oauth_error("unsupported_grant_type", "unsupported grant_type")
        self._calls[grant_type] += 1
        if field.get("client_id") not in self._apps:
            raise oauth_error("invalid_client", "Invalid client_id or client_secret")
        if grant_type == "refresh_token":
            refresh = field.get("refresh_token")
            grant = self._refresh.get(refresh)
            if grant is None or grant["revoked"] or grant["app"] != field["client_id"]:
                raise oauth_error("invalid_grant", "refresh token is invalid or revoked")
            return json_answer(self.issue(refresh))
        pending = self._codes.pop(field.get("code"), None)
        verifier = field.get("code_verifier", "")
        challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode("ascii")).digest())
        if pending is None or pending["app"] != field["client_id"] \
                or not re.fullmatch(r"[A-Za-z0-9._~-]{43,128}", verifier) \
                or challenge.rstrip(b"=").decode("ascii") != pending["challenge"]:
            raise oauth_error("invalid_grant", "invalid authorization code or code verifier")
        refresh = "rt." + secrets.token_urlsafe(32)
        self._refresh[refresh] = {"app": field["client_id"], "revoked": False}
        answer = self.issue(refresh)
        answer.update({"refresh_token": refresh, "uid": "4711",
                       "account_id": "dbid:AAH4f99T0taONIb-OurWxbNQ6ywGRopQngc",
                       "scope": "files.content.read files.content.write files.metadata.read"})
        return json_answer(answer)

    def issue(self, refresh):
        access = "sl.u." + secrets.token_urlsafe(32)
        self._access[access] = {"expires": time.monotonic() + self._lifetime, "refresh": refresh}
        return {"access_token": access, "token_type": "bearer",
                "expires_in": int(self._lifetime)}


def oauth_error(code, description):
    """A refusal of the token route (RFC 6749, 5.2)."""
    return ApiError(400, json.dumps({"error": code, "error_description": description}),
                    "application/json")


class Storage:
    """The account's files, on disk below root. Paths are looked up ignoring letter case, as the
    service does; a new component keeps the spelling it was given."""

    def __init__(self, root, work):
        self.root = root
        self.work = work
        self.corruptions = []
        self.client_modified = {}  # real path -> the time a client gave for its file

    @staticmethod
    def components(route, path, allow_root=False):
        if path == "":
            if allow_root:
                return []
            raise route_error(["path", "malformed_path"])
        if path == "/":
            raise bad_request(route, 'request body: path: Specify the root folder as an empty '
                                     'string rather than as "/".')
        if not path.startswith("/"):
            raise bad_request(route, f"request body: path: '{path}' did not match pattern "
                                     "'(/(.|[\\r\\n])*)|(ns:[0-9]+(/.*)?)'")
        parts = path[1:].split("/")
        if any(part in ("", ".", "..") or "\0" in part for part in parts):
            raise route_error(["path", "malformed_path"])
        return parts

    def resolve(self, parts):
        """(real path, display path, exists) for the components."""
        real = self.root
        display = ""
        exists = True
        for part in parts:
            name = part
            if exists and os.path.isdir(real):
                names = os.listdir(real)
                if part not in names:
                    name = next((n for n in sorted(names) if n.lower() == part.lower()), part)
            real = os.path.join(real, name)
            display += "/" + name
            exists = exists and os.path.lexists(real)
        return real, display, exists

    @staticmethod
    def _id(display):
        digest = hashlib.sha1(display.lower().encode("utf-8")).digest()
        return "id:" + base64.urlsafe_b64encode(digest).decode("ascii")[:22]

    def folder_metadata(self, display):
        return {"name": display.rsplit("/", 1)[-1], "path_lower": display.lower(),
                "path_display": display, "id": self._id(display)}

    def file_metadata(self, real, display):
        info = os.stat(real)
        modified = datetime.datetime.fromtimestamp(int(info.st_mtime), datetime.timezone.utc)
        stamp = modified.strftime("%Y-%m-%dT%H:%M:%SZ")
        metadata = self.folder_metadata(display)
        metadata.update({"client_modified": self.client_modified.get(real, stamp),
                         "server_modified": stamp,
                         "rev": f"{info.st_mtime_ns:016x}", "size": info.st_size,
                         "is_downloadable": True, "content_hash": content_hash_of_file(real)})
        return metadata

    def entry(self, real, display):
        if os.path.isdir(real):
            return {".tag": "folder", **self.folder_metadata(display)}
        return {".tag": "file", **self.file_metadata(real, display)}

    def children(self, real, display):
        names = sorted(os.listdir(real), key=lambda n: (n.lower(), n))
        return [self.entry(os.path.join(real, n), display + "/" + n) for n in names]

    def make_parents(self, parts):
        """Creates the folders above the last component; a file in the way is a conflict."""
        for depth in range(1, len(parts)):
            real, _, exists = self.resolve(parts[:depth])
            if exists and not os.path.isdir(real):
                raise route_error(["path", "conflict", "file"])
            if not exists:
                os.mkdir(real)

    def take_corruption(self, route, display):
        for corruption in self.corruptions:
            if corruption.get("route") in (None, route) and \
                    display.lower().endswith(corruption.get("name_suffix", "").lower()):
                corruption["count"] -= 1
                if corruption["count"] <= 0:
                    self.corruptions.remove(corruption)
                return True
        return False

    @staticmethod
    def corrupt(real):
        """Changes the middle byte of the file, or gives an empty file one byte."""
        with open(real, "r+b") as file:
            size = file.seek(0, os.SEEK_END)
            if size == 0:
                file.write(b"\0")
                return
            file.seek(size // 2)
            byte = file.read(1)[0]
            file.seek(size // 2)
            file.write(bytes([byte ^ 0xFF]))

    def store(self, parts, body, mode, route, client_modified=None):
        """Commits an uploaded file, from a single upload or a finished session; answers its
        metadata, hashed from what was kept. Every stored upload passes here, so a control that
        alters what is stored belongs here too."""
        real, display, exists = self.resolve(parts)
        if exists and os.path.isdir(real):
            raise route_error(["path", "conflict", "folder"])
        if exists and mode != "overwrite":
            if content_hash_of_file(real) == body.hasher.hexdigest():
                return self.file_metadata(real, display)
            raise route_error(["path", "conflict", "file"])
        self.make_parents(parts)
        real, display, _ = self.resolve(parts)
        body.store_as(real)
        self.client_modified.pop(real, None)
        if client_modified is not None:
            self.client_modified[real] = client_modified
        if self.take_corruption(route, display):
            self.corrupt(real)
        return self.file_metadata(real, display)


class Service:
    """The state shared by every connection: files, sessions, cursors, faults and the record."""

    def __init__(self, storage, tokens):
        self.storage = storage
        self.tokens = tokens
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.requests = []
        self.faults = []
        self.sessions = {}
        self.cursors = {}
        self.single_upload_limit = 150 * MIB
        self.list_page_size = 2000
        self.list_order = "shuffle"
        self.list_random = random.Random(20261201)
        self.zip_method = zipfile.ZIP_DEFLATED
        # download_zip: the folder under 20 GB, every file under 4 GB, fewer than 10,000 entries
        # (files and folders, the top level folder included).
        self.zip_folder_limit = 20 * GB
        self.zip_file_limit = 4 * GB
        self.zip_entry_limit = 10000
        self.endless_listing = False

    def listing_order(self, entries):
        """The entries in the order a listing gives them: no promised order, so a shuffle that is
        neither by name nor by modification time whenever that is possible."""
        if self.list_order == "name":
            return entries
        if self.list_order == "reverse":
            return entries[::-1]
        if len(entries) < 3:
            return entries
        promised = [entries,
                    sorted(entries, key=lambda e: (e.get("server_modified", ""), e["name"]))]
        shuffled = list(entries)
        for _ in range(20):
            self.list_random.shuffle(shuffled)
            if shuffled not in promised:
                break
        return shuffled

    def take_fault(self, route):
        with self.lock:
            for fault in self.faults:
                if fault.get("route") in (None, route):
                    fault["count"] -= 1
                    if fault["count"] <= 0:
                        self.faults.remove(fault)
                    return fault
        return None

    # Controls.

    def control(self, command):
        name = command.get("cmd")
        if name in Tokens.COMMANDS:
            with self.lock:
                return self.tokens.control(command)
        if name == "requests":
            with self.lock:
                return {"requests": list(self.requests)}
        if name == "clear_requests":
            with self.lock:
                self.requests.clear()
            return {}
        if name == "fault":
            if command.get("kind") not in ("status", "stall", "drop", "trickle", "busy", "lose",
                                           "cut", "whole", "garble", "drip"):
                raise ValueError("unknown fault kind")
            fault = dict(command)
            fault["count"] = int(command.get("count", 1))
            with self.lock:
                self.faults.append(fault)
            return {}
        if name == "corrupt":
            corruption = {key: command[key] for key in ("route", "name_suffix") if key in command}
            corruption["count"] = int(command.get("count", 1))
            with self.lock:
                self.storage.corruptions.append(corruption)
            return {}
        if name == "set":
            with self.lock:
                if "single_upload_limit" in command:
                    self.single_upload_limit = int(command["single_upload_limit"])
                if "list_page_size" in command:
                    self.list_page_size = max(1, int(command["list_page_size"]))
                if "zip_method" in command:
                    self.zip_method = {"stored": zipfile.ZIP_STORED,
                                       "deflated": zipfile.ZIP_DEFLATED}[command["zip_method"]]
                if "list_order" in command:
                    if command["list_order"] not in ("shuffle", "name", "reverse"):
                        raise ValueError("unknown list order")
                    self.list_order = command["list_order"]
                if "list_seed" in command:
                    self.list_random = random.Random(int(command["list_seed"]))
                if "endless_listing" in command:
                    self.endless_listing = bool(command["endless_listing"])
                for limit in ("zip_folder_limit", "zip_file_limit", "zip_entry_limit"):
                    if limit in command:
                        setattr(self, limit, int(command[limit]))
            return {}
        raise ValueError(f"unknown command {name!r}")


def rpc_argument(route, handler, body):
    content_type = handler.headers.get("Content-Type", "")
    if content_type.split(";")[0].strip().lower() != "application/json":
        raise bad_request(route, f'Bad HTTP "Content-Type" header: "{content_type}".  Expecting '
                                 'one of "application/json", "application/json; charset=utf-8", '
                                 '"text/plain; charset=dropbox-cors-hack".')
    try:
        argument = json.loads(b"".join(body.chunks()).decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise bad_request(route, "request body: could not decode input as JSON") from None
    if not isinstance(argument, dict):
        raise bad_request(route, "request body: expected object")
    return argument


def header_argument(route, handler):
    text = handler.headers.get("Dropbox-API-Arg")
    if text is None:
        raise bad_request(route, 'Must provide HTTP header "Dropbox-API-Arg" or URL parameter '
                                 '"arg".')
    # The header arrives as Latin-1: anything above 0x7E was sent raw instead of as \uXXXX.
    if any(ord(c) > 0x7E for c in text):
        raise bad_request(route, 'HTTP header "Dropbox-API-Arg": could not decode input as JSON')
    try:
        argument = json.loads(text)
    except ValueError:
        raise bad_request(route, 'HTTP header "Dropbox-API-Arg": could not decode input as '
                                 'JSON') from None
    if not isinstance(argument, dict):
        raise bad_request(route, 'HTTP header "Dropbox-API-Arg": expected object')
    return argument


def content_argument(route, handler, body, limit):
    content_type = handler.headers.get("Content-Type", "")
    if content_type not in ("application/octet-stream", "text/plain; charset=dropbox-cors-hack"):
        raise bad_request(route, f'Bad HTTP "Content-Type" header: "{content_type}".  Expecting '
                                 'one of "application/octet-stream", "text/plain; '
                                 'charset=dropbox-cors-hack".')
    if body.size > limit:
        raise ApiError(413, "<html><head><title>413 Request Entity Too Large</title></head><body>"
                            "<h1>413 Request Entity Too Large</h1></body></html>",
                       "text/html")
    return header_argument(route, handler)


def text_field(route, argument, name, where="request body"):
    value = argument.get(name)
    if not isinstance(value, str):
        raise bad_request(route, f'{where}: missing required field "{name}"')
    return value


def write_mode(argument):
    mode = argument.get("mode", "add")
    if isinstance(mode, dict):
        mode = mode.get(".tag")
    return mode


def session_cursor(route, service, argument):
    cursor = argument.get("cursor")
    if not isinstance(cursor, dict) or not isinstance(cursor.get("session_id"), str) \
            or not isinstance(cursor.get("offset"), int):
        raise bad_request(route, 'HTTP header "Dropbox-API-Arg": missing required field "cursor"')
    session = service.sessions.get(cursor["session_id"])
    if session is None:
        raise route_error(["lookup_failed", "not_found"])
    if cursor["offset"] != session["size"]:
        raise route_error(["lookup_failed", "incorrect_offset"],
                          {"correct_offset": session["size"]})
    return session


# The body was hashed as it came: a session at a block's start takes those digests. A body written
# into the session as it came is only counted; a spooled one is appended by the kernel.
def append_to_session(session, body):
    if body.session is session and not body.lost:
        if not session["hasher"].extend(body.hasher):
            raise ValueError("a chunk written into its session off a block's edge")
        session["size"] += body.size
        session["writer"] = None
        body.committed = True
        return
    overtaken = session["writer"] is not None
    if overtaken:
        # A chunk still arriving at the same offset: this one is appended first, and what the
        # other wrote past it goes.
        with session["write_lock"]:
            session["writer"].lost = True
            session["writer"] = None
    hashed = session["hasher"].extend(body.hasher)
    with open(session["path"], "r+b") as file:
        if body.path is not None and hashed:
            with open(body.path, "rb") as spooled:
                copied = 0
                while copied < body.size:
                    sent = os.copy_file_range(spooled.fileno(), file.fileno(),
                                              body.size - copied, copied, session["size"] + copied)
                    if sent == 0:
                        raise ValueError("spooled body cut short")
                    copied += sent
        else:
            file.seek(session["size"])
            for chunk in body.chunks():
                file.write(chunk)
                if not hashed:
                    session["hasher"].update(chunk)
    session["size"] += body.size
    if overtaken:
        os.truncate(session["path"], session["size"])


# Routes: each takes (service, handler, body) and returns (status, body bytes, content type,
# extra headers), or raises ApiError.

def list_folder(service, handler, body):
    route = "files/list_folder"
    argument = rpc_argument(route, handler, body)
    parts = Storage.components(route, text_field(route, argument, "path"), allow_root=True)
    real, display, exists = service.storage.resolve(parts)
    if not exists:
        raise route_error(["path", "not_found"])
    if not os.path.isdir(real):
        raise route_error(["path", "not_folder"])
    entries = service.listing_order(service.storage.children(real, display))
    limit = argument.get("limit", service.list_page_size)
    return page_of(service, entries, 0, min(limit, service.list_page_size))


def list_folder_continue(service, handler, body):
    route = "files/list_folder/continue"
    argument = rpc_argument(route, handler, body)
    cursor = text_field(route, argument, "cursor")
    listing = service.cursors.get(cursor)
    if listing is None:
        raise route_error(["reset"])
    entries, offset, page_size = listing
    return page_of(service, entries, offset, page_size)


def page_of(service, entries, offset, page_size):
    end = min(len(entries), offset + page_size)
    cursor = "AAA" + secrets.token_urlsafe(24)
    service.cursors[cursor] = (entries, end, page_size)
    answer = {"entries": entries[offset:end], "cursor": cursor,
              "has_more": end < len(entries) or service.endless_listing}
    return json_answer(answer)


def get_metadata(service, handler, body):
    route = "files/get_metadata"
    argument = rpc_argument(route, handler, body)
    path = text_field(route, argument, "path")
    if path == "":
        raise bad_request(route, "request body: path: The root folder is unsupported.")
    real, display, exists = service.storage.resolve(Storage.components(route, path))
    if not exists:
        raise route_error(["path", "not_found"])
    return json_answer(service.storage.entry(real, display))


def create_folder(service, handler, body):
    route = "files/create_folder_v2"
    argument = rpc_argument(route, handler, body)
    parts = Storage.components(route, text_field(route, argument, "path"))
    real, display, exists = service.storage.resolve(parts)
    if exists:
        raise route_error(["path", "conflict", "folder" if os.path.isdir(real) else "file"])
    service.storage.make_parents(parts)
    real, display, _ = service.storage.resolve(parts)
    os.mkdir(real)
    return json_answer({"metadata": service.storage.folder_metadata(display)})


def delete(service, handler, body):
    route = "files/delete_v2"
    argument = rpc_argument(route, handler, body)
    parts = Storage.components(route, text_field(route, argument, "path"))
    real, display, exists = service.storage.resolve(parts)
    if not exists:
        raise route_error(["path_lookup", "not_found"])
    metadata = service.storage.entry(real, display)
    if os.path.isdir(real):
        shutil.rmtree(real)
    else:
        os.unlink(real)
    return json_answer({"metadata": metadata})


def upload(service, handler, body):
    route = "files/upload"
    argument = content_argument(route, handler, body, service.single_upload_limit)
    path = text_field(route, argument, "path", 'HTTP header "Dropbox-API-Arg"')
    parts = Storage.components(route, path)
    return json_answer(service.storage.store(parts, body, write_mode(argument), route,
                                             argument.get("client_modified")))


def session_start(service, handler, body):
    route = "files/upload_session/start"
    argument = content_argument(route, handler, body, service.single_upload_limit)
    session_id = "pid_upload_session:" + secrets.token_urlsafe(24)
    descriptor, path = tempfile.mkstemp(dir=service.storage.work, prefix="session-")
    os.close(descriptor)
    session = {"path": path, "size": 0, "hasher": ContentHasher(),
               "closed": bool(argument.get("close", False)), "writer": None,
               "write_lock": threading.Lock()}
    append_to_session(session, body)
    service.sessions[session_id] = session
    return json_answer({"session_id": session_id})


def session_append(service, handler, body):
    route = "files/upload_session/append_v2"
    argument = content_argument(route, handler, body, service.single_upload_limit)
    session = session_cursor(route, service, argument)
    if session["closed"]:
        raise route_error(["lookup_failed", "closed"])
    append_to_session(session, body)
    session["closed"] = bool(argument.get("close", False))
    return json_answer(None)


def session_finish(service, handler, body):
    route = "files/upload_session/finish"
    argument = content_argument(route, handler, body, service.single_upload_limit)
    session = session_cursor(route, service, argument)
    commit = argument.get("commit")
    if not isinstance(commit, dict):
        raise bad_request(route, 'HTTP header "Dropbox-API-Arg": missing required field "commit"')
    parts = Storage.components(route, text_field(route, commit, "path",
                                                 'HTTP header "Dropbox-API-Arg": commit'))
    append_to_session(session, body)
    stored = SessionBody(session)
    metadata = service.storage.store(parts, stored, write_mode(commit), route,
                                     commit.get("client_modified"))
    for session_id, value in list(service.sessions.items()):
        if value is session:
            del service.sessions[session_id]
    stored.discard()
    return json_answer(metadata)


class SessionBody:
    """The data of a finished session, handed to Storage.store like a request body."""

    def __init__(self, session):
        self.path = session["path"]
        self.hasher = session["hasher"]

    def store_as(self, target):
        os.replace(self.path, target)
        self.path = None

    def discard(self):
        if self.path is not None and os.path.exists(self.path):
            os.unlink(self.path)


def download_path(route, service, handler):
    """(real path, display path) of what a download route is asked for, which must exist."""
    content_type = handler.headers.get("Content-Type")
    if content_type not in (None, "", "application/octet-stream",
                            "text/plain; charset=dropbox-cors-hack"):
        raise bad_request(route, f'Bad HTTP "Content-Type" header: "{content_type}".')
    argument = header_argument(route, handler)
    path = text_field(route, argument, "path", 'HTTP header "Dropbox-API-Arg"')
    real, display, exists = service.storage.resolve(Storage.components(route, path))
    if not exists:
        raise route_error(["path", "not_found"])
    return real, display


def download_zip(service, handler, body):
    route = "files/download_zip"
    real, display = download_path(route, service, handler)
    if not os.path.isdir(real):
        raise route_error(["path", "not_folder"])
    check_zip_limits(service, real)
    descriptor, archive = tempfile.mkstemp(dir=service.storage.work, prefix="zip-")
    os.close(descriptor)
    top = display.rsplit("/", 1)[-1]
    with zipfile.ZipFile(archive, "w", service.zip_method, allowZip64=True) as zip_file:
        zip_file.write(real, top + "/")
        for folder, folders, files in os.walk(real):
            folders.sort()
            inside = os.path.relpath(folder, real)
            prefix = top + "/" if inside == "." else top + "/" + inside.replace(os.sep, "/") + "/"
            for name in folders:
                zip_file.write(os.path.join(folder, name), prefix + name + "/")
            for name in sorted(files):
                zip_file.write(os.path.join(folder, name), prefix + name)
    result = json.dumps({"metadata": service.storage.folder_metadata(display)})
    return 200, FileAnswer(archive), "application/zip", {"Dropbox-API-Result": result}


def check_zip_limits(service, real):
    """The folder archive's limits, checked before any byte is packed. The entries count the top
    level folder as well."""
    entries = 1
    total = 0
    for folder, folders, files in os.walk(real):
        entries += len(folders) + len(files)
        for name in files:
            size = os.path.getsize(os.path.join(folder, name))
            total += size
            if size >= service.zip_file_limit:
                raise route_error(["too_large"])
    if total >= service.zip_folder_limit:
        raise route_error(["too_large"])
    if entries >= service.zip_entry_limit:
        raise route_error(["too_many_files"])


class FileAnswer:
    """An answer body sent from a stretch of a file (from start, length bytes; to its end when
    no length is given). A temporary file is removed once sent."""

    def __init__(self, path, start=0, length=None, temporary=True):
        self.path = path
        self.start = start
        self.length = os.path.getsize(path) - start if length is None else length
        self.temporary = temporary

    def __len__(self):
        return self.length

    def chunks(self):
        with open(self.path, "rb") as file:
            file.seek(self.start)
            left = self.length
            while left > 0:
                chunk = file.read(min(left, MIB))
                if not chunk:
                    return
                left -= len(chunk)
                yield chunk

    def discard(self):
        if self.temporary and os.path.exists(self.path):
            os.unlink(self.path)


def single_range(header, size):
    """(first, last) byte of a "Range: bytes=FIRST-[LAST]" header (RFC 9110, 14.1.2), last held to
    the end of the file; None when there is no such header or it is not one range of bytes;
    "unsatisfiable" when the range starts at or past the end."""
    match = re.fullmatch(r"\s*bytes=(\d+)-(\d*)\s*", header or "")
    if match is None:
        return None
    first = int(match.group(1))
    last = int(match.group(2)) if match.group(2) else size - 1
    if first >= size:
        return "unsatisfiable"
    if last < first:
        return None
    return first, min(last, size - 1)


def download(service, handler, body):
    """One file's bytes, its metadata in the Dropbox-API-Result header; a single range of bytes
    when asked for (206), 416 for a range that starts past the end."""
    route = "files/download"
    real, display = download_path(route, service, handler)
    if os.path.isdir(real):
        raise route_error(["path", "not_file"])
    metadata = service.storage.file_metadata(real, display)
    # json.dumps writes every character past 0x7E as an escape: the header stays ASCII.
    headers = {"Dropbox-API-Result": json.dumps(metadata)}
    size = metadata["size"]
    wanted = None if handler.whole_file else single_range(handler.headers.get("Range"), size)
    if wanted == "unsatisfiable":
        headers["Content-Range"] = f"bytes */{size}"
        return 416, b"", "text/plain; charset=utf-8", headers
    if wanted is None:
        return 200, FileAnswer(real, temporary=False), "application/octet-stream", headers
    first, last = wanted
    headers["Content-Range"] = f"bytes {first}-{last}/{size}"
    return 206, FileAnswer(real, first, last - first + 1, temporary=False), \
        "application/octet-stream", headers


def json_answer(value):
    return 200, json.dumps(value).encode("utf-8"), "application/json", {}


def token(service, handler, body):
    return service.tokens.grant(handler, body)


RPC = "rpc"
CONTENT = "content"

# Request path: (route name, function, whether the call needs "Authorization: Bearer TOKEN", the
# host that serves it).
ROUTES = {
    "/oauth2/token": ("oauth2/token", token, False, RPC),
    "/2/files/list_folder": ("files/list_folder", list_folder, True, RPC),
    "/2/files/list_folder/continue": ("files/list_folder/continue", list_folder_continue, True,
                                      RPC),
    "/2/files/get_metadata": ("files/get_metadata", get_metadata, True, RPC),
    "/2/files/create_folder_v2": ("files/create_folder_v2", create_folder, True, RPC),
    "/2/files/delete_v2": ("files/delete_v2", delete, True, RPC),
    "/2/files/upload": ("files/upload", upload, True, CONTENT),
    "/2/files/upload_session/start": ("files/upload_session/start", session_start, True, CONTENT),
    "/2/files/upload_session/append_v2": ("files/upload_session/append_v2", session_append,
                                          True, CONTENT),
    "/2/files/upload_session/finish": ("files/upload_session/finish", session_finish, True,
                                       CONTENT),
    "/2/files/download": ("files/download", download, True, CONTENT),
    "/2/files/download_zip": ("files/download_zip", download_zip, True, CONTENT),
}


def busy_answer(fault):
    """The service's 429: with "Retry-After" and the same figure in the body, or with neither."""
    retry_after = fault.get("retry_after", 1)
    if retry_after is None:
        return 429, b"too_many_requests", "text/plain; charset=utf-8", {}
    body = {"error_summary": "too_many_requests/" + "." * (1 + secrets.randbelow(3)),
            "error": {"reason": {".tag": "too_many_requests"}, "retry_after": retry_after}}
    return 429, json.dumps(body).encode("utf-8"), "application/json", \
        {"Retry-After": str(retry_after)}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # An answer goes out as its head, then its body: with Nagle's algorithm the body's small
    # segment waits for the head's acknowledgement, which the client delays by 40 ms, so every
    # answer came 40 ms late. The service's servers answer at once.
    disable_nagle_algorithm = True

    def version_string(self):
        return "StorageServiceEmulator"

    def log_message(self, *args):  # quiet: the record is what the tests read
        pass

    def do_POST(self):
        self.handle_call()

    def do_GET(self):
        self.handle_call()

    def do_PUT(self):
        self.handle_call()

    def handle_call(self):
        service = self.server.service
        route, function, authorised, host = ROUTES.get(self.path.split("?")[0],
                                                       (self.path, None, False, None))
        fault = service.take_fault(route) or {}
        kind = fault.get("kind")
        self.whole_file = kind == "whole"
        with service.lock:
            session = claim_session(service, route, self.headers)
            body = Body(service.storage.work, session, service.lock)
            if session is not None:
                session["writer"] = body
        try:
            self.read_body(body, fault.get("bytes_per_second"),
                           fault if kind == "cut" and fault.get("part") == "body" else None)
        except ConnectionCut:
            # Recorded when the transfer stops, before it stands still.
            self.record(service, body)
            self.stall_then_cut(fault)
            body.discard()
            return
        except (OSError, ValueError):
            self.close_connection = True
            body.discard()
            return
        self.record(service, body)
        try:
            if kind == "drop":
                self.cut_connection()
                return
            if kind == "stall":
                service.stopping.wait(float(fault.get("seconds", 60)))
            if kind == "status":
                payload = base64.b64decode(fault["body_base64"]) if "body_base64" in fault \
                    else fault.get("body", "").encode("utf-8")
                self.answer(int(fault.get("status", 500)), payload,
                            fault.get("content_type", "text/plain; charset=utf-8"),
                            dict(fault.get("headers", {})))
                return
            if kind == "busy":
                self.answer(*busy_answer(fault))
                return
            answer = self.run_route(service, route, function, authorised, host, body)
            if kind == "lose":
                if isinstance(answer[1], FileAnswer):
                    answer[1].discard()
                self.cut_connection()
                return
            self.answer(*answer, cut=fault if kind == "cut" and fault.get("part") != "body"
                        else None, garble=kind == "garble", drip=fault if kind == "drip" else None)
        except ConnectionCut:
            self.stall_then_cut(fault)
        except OSError:
            self.close_connection = True
        finally:
            body.discard()

    def record(self, service, body):
        with service.lock:
            service.requests.append({
                "host": self.server.host,
                "method": self.command,
                "path": self.path,
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": base64.b64encode(bytes(body.prefix)).decode("ascii"),
                "body_size": body.size,
            })

    def cut_connection(self):
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def stall_then_cut(self, cut):
        """A cut: the transfer stands still for the stall asked for, then the connection goes."""
        if cut.get("stall"):
            self.server.service.stopping.wait(float(cut["stall"]))
        self.cut_connection()

    def read_body(self, body, bytes_per_second=None, cut=None):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            raise ValueError("chunked bodies are not served")
        remaining = int(self.headers.get("Content-Length", "0"))
        # A trickle reads a tenth of the rate every tenth of a second.
        piece = max(1, int(bytes_per_second) // 10) if bytes_per_second else MIB
        while remaining > 0:
            if cut is not None and body.size >= int(cut["after_bytes"]):
                raise ConnectionCut()
            wanted = min(remaining, piece)
            if cut is not None:
                wanted = min(wanted, int(cut["after_bytes"]) - body.size)
            data = self.rfile.read(wanted)
            if not data:
                raise ValueError("body cut short")
            body.add(data)
            remaining -= len(data)
            if bytes_per_second and remaining > 0:
                time.sleep(0.1)
        body.finish()

    def run_route(self, service, route, function, authorised, host, body):
        try:
            if function is None:
                raise ApiError(404, f"Unknown API function: {route}")
            if host != self.server.host:
                raise bad_request(route, f"this function is served by the {host} host")
            if self.command != "POST":
                raise ApiError(405, "Method not allowed")
            if authorised:
                self.authorize(service, route)
            with service.lock:
                return function(service, self, body)
        except ApiError as error:
            return error.status, error.body, error.content_type, {}
        except Exception:  # a fault of the emulator itself: say so loudly
            traceback.print_exc()
            return 500, b"storage service emulator failure", "text/plain; charset=utf-8", {}

    def authorize(self, service, route):
        value = self.headers.get("Authorization")
        if value is None:
            raise bad_request(route, 'Must provide HTTP header "Authorization" or URL parameter '
                                     '"authorization".')
        token = value[len("Bearer "):] if value.startswith("Bearer ") else ""
        if not token:
            raise bad_request(route, 'Invalid authorization value in HTTP header '
                                     '"Authorization". Expecting "Bearer <oauth2-access-token>".')
        with service.lock:
            problem = service.tokens.check(token, route)
        if problem:
            summary = problem + "/" + "." * (1 + secrets.randbelow(3))
            raise ApiError(401, json.dumps({"error_summary": summary,
                                            "error": {".tag": problem}}), "application/json")

    def answer(self, status, payload, content_type, headers, cut=None, garble=False, drip=None):
        self.send_response(status)
        self.send_header("X-Dropbox-Request-Id", secrets.token_hex(16))
        self.send_header("Content-Type", content_type)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if drip is not None:
            self.wfile.flush()
            chunks = payload.chunks() if isinstance(payload, FileAnswer) else [payload]
            try:
                self.drip_body(chunks, int(drip.get("bytes", 1)), float(drip.get("interval", 2)))
            finally:
                if isinstance(payload, FileAnswer):
                    payload.discard()
        elif isinstance(payload, FileAnswer):
            try:
                self.send_body(payload.chunks(), len(payload), cut, garble)
            finally:
                payload.discard()
        else:
            self.send_body([payload], len(payload), cut, garble)

    def drip_body(self, chunks, piece, interval):
        """Writes the answer's body piece bytes at a time, one piece every interval seconds, until
        it is all out, the client goes, or the emulator stops."""
        for chunk in chunks:
            for start in range(0, len(chunk), max(1, piece)):
                if self.server.service.stopping.wait(interval):
                    raise ConnectionCut()
                self.wfile.write(chunk[start:start + max(1, piece)])
                self.wfile.flush()

    def send_body(self, chunks, size, cut, garble):
        """Writes the answer's body: its middle byte changed for a garble, stopped after the
        bytes a cut allows."""
        sent = 0
        limit = int(cut["after_bytes"]) if cut is not None else None
        for chunk in chunks:
            if garble and sent <= size // 2 < sent + len(chunk):
                chunk = bytearray(chunk)
                chunk[size // 2 - sent] ^= 0xFF
            if limit is not None and sent + len(chunk) >= limit:
                self.wfile.write(chunk[:limit - sent])
                self.wfile.flush()
                raise ConnectionCut()
            self.wfile.write(chunk)
            sent += len(chunk)


class ConnectionCut(Exception):
    """A fault closes the connection in the middle of a transfer."""


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, service, context, host):
        super().__init__(("127.0.0.1", 0), Handler)
        self.service = service
        self.context = context
        self.host = host

    def finish_request(self, request, client_address):
        # The handshake runs in the connection's own thread, so a client that fails it (a
        # certificate it refuses) stops nobody else.
        try:
            connection = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                connection.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        traceback.print_exc()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--storage", required=True, help="the account's root folder")
    parser.add_argument("--certificate", required=True, help="PEM certificate for 127.0.0.1")
    parser.add_argument("--key", required=True, help="PEM private key of the certificate")
    parser.add_argument("--token", required=True, help="the access token the account accepts")
    arguments = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(arguments.certificate, arguments.key)
    with tempfile.TemporaryDirectory(prefix="storage-service-") as work:
        service = Service(Storage(os.path.abspath(arguments.storage), work),
                          Tokens(arguments.token))
        servers = {host: Server(service, context, host) for host in (RPC, CONTENT)}
        for server in servers.values():
            threading.Thread(target=server.serve_forever, daemon=True).start()
        print(json.dumps({"port": servers[RPC].server_address[1],
                          "content_port": servers[CONTENT].server_address[1]}), flush=True)
        for line in sys.stdin:
            if not line.strip():
                continue
            try:
                command = json.loads(line)
                if command.get("cmd") == "stop":
                    print(json.dumps({"ok": True}), flush=True)
                    break
                answer = {"ok": True, **service.control(command)}
            except Exception as error:  # a bad command is the test's mistake: report it
                answer = {"ok": False, "error": str(error)}
            print(json.dumps(answer), flush=True)
        service.stopping.set()
        for server in servers.values():
            server.shutdown()
            server.server_close()


if __name__ == "__main__":
    main()
