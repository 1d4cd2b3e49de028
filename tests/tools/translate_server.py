#!/usr/bin/env python3
"""The tests' own translation service on the loopback interface.

    python3 translate_server.py PORTFILE LOGFILE [ORIGINAL|-] [CERT KEY]

Listens on 127.0.0.1 on a free port (over TLS with CERT and KEY), which it writes to PORTFILE once it listens. Every request is
appended to LOGFILE as one JSON line: method, path, the subscription key header (or null) and the
body. The first path segment chooses how the server answers, so that one server serves every test:

  /upper/translate    each paragraph's text upper-cased (tags kept, character references decoded)
  /ja/translate       each paragraph's text replaced by a Japanese sentence
  /same/translate     the text given back as it came
  /error/translate    status 401 and an error object with a message
  /errnomsg/translate an error object without a message
  /garbage/translate  a reply that is not JSON
  /stall/translate    nothing for 30 seconds
  /redirect/PORT/...  307 to the same path on 127.0.0.1:PORT
  */languages         the language list (with Klingon)
  */usage             the usage message
  */auto_trans_apikey the translation account's key reply ("k3y-from-account:42")
  */segments/validate_uid/  {"result": true} for session "sess" and uid "good-uid", else false
  */segments/remote_download_original/  the file ORIGINAL for that session and uid, else 404
"""
import json
import os
import re
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

LANGUAGES = {
    "de": {"name": "German", "nativeName": "Deutsch", "dir": "ltr"},
    "ja": {"name": "Japanese", "nativeName": "日本語", "dir": "ltr"},
    "tlh-Latn": {"name": "Klingon (Latin)", "nativeName": "Klingon (Latin)", "dir": "ltr"},
    "zu": {"name": "Zulu", "nativeName": "Isi-Zulu", "dir": "ltr"},
    "zh-Hant": {"name": "Chinese Traditional", "nativeName": "繁體中文", "dir": "ltr"},
    "af": {"name": "Afrikaans", "nativeName": "Afrikaans", "dir": "ltr"},
    "zh-Hans": {"name": "Chinese Simplified", "nativeName": "中文 (简体)", "dir": "ltr"},
    "ar": {"name": "Arabic", "nativeName": "العربية", "dir": "rtl"},
    "ko": {"name": "Korean", "nativeName": "한국어", "dir": "ltr"},
}

JAPANESE = "これは翻訳された日本語の文です。"
LOCK = threading.Lock()


def decode_refs(text):
    return re.sub(r"&#x([0-9a-fA-F]+);", lambda m: chr(int(m.group(1), 16)), text)


def upper_text(text):
    """Upper-cases what lies outside tags and named references."""
    out = []
    for part in re.split(r"(<[^>]*>|&[a-zA-Z]+;)", decode_refs(text)):
        out.append(part if part.startswith("<") or (part.startswith("&") and part.endswith(";")) else part.upper())
    return "".join(out)


def japanese_text(text):
    return re.sub(r"(<p [^>]*>)(.*?)(</p>)", lambda m: m.group(1) + JAPANESE + m.group(3), text, flags=re.S)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="application/json; charset=utf-8"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        with LOCK, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": method, "path": self.path,
                                  "key": self.headers.get("Ocp-Apim-Subscription-Key"),
                                  "body": body}) + "\n")
        parts = urlsplit(self.path)
        segments = parts.path.strip("/").split("/")
        mode, operation = segments[0], segments[-1]
        if mode == "redirect":
            target = "http://127.0.0.1:%s/%s" % (segments[1], "/".join(segments[2:]))
            if parts.query:
                target += "?" + parts.query
            self.send_response(307)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "stall":
            time.sleep(30)
            return
        form = parse_qs(body) if method == "POST" else {}
        known = form.get("session_id") == ["sess"] and form.get("uid") == ["good-uid"]
        if "segments" in segments and mode == "garbage":
            self.reply(200, "[true]")
            return
        if "segments" in segments and mode == "error":
            self.reply(401, json.dumps({"error": {"code": 401000, "message": "no session"}}))
            return
        if "segments" in segments and operation == "validate_uid":
            self.reply(200, json.dumps({"result": known}))
            return
        if "segments" in segments and operation == "remote_download_original":
            if not known or not self.server.original:
                self.reply(404, "no such document", "text/plain")
                return
            with open(self.server.original, "rb") as f:
                self.reply(200, f.read(), "application/pdf")
            return
        if operation == "auto_trans_apikey":
            self.reply(200, "k3y-from-account:42", "text/plain")
            return
        if operation == "languages":
            self.reply(200, json.dumps({"translation": LANGUAGES}))
            return
        if operation == "usage":
            self.reply(200, json.dumps({"usage": {"message": "1234 of 2000000 characters used"}}))
            return
        if mode == "error":
            self.reply(401, json.dumps({"error": {"code": 401000, "message": "The subscription key is not valid"}}))
            return
        if mode == "errnomsg":
            self.reply(400, json.dumps({"error": {"code": 400000}}))
            return
        if mode == "garbage":
            self.reply(200, "<html>not json</html>", "text/html")
            return
        if operation != "translate":
            self.reply(404, json.dumps({"error": {"code": 404, "message": "no such operation"}}))
            return
        query = parse_qs(parts.query)
        items = json.loads(body)
        answers = []
        for item in items:
            text = item["Text"]
            if mode == "upper":
                text = upper_text(text)
            elif mode == "ja":
                text = japanese_text(text)
            answers.append({"detectedLanguage": {"language": "en", "score": 1.0},
                            "translations": [{"text": text, "to": (query.get("to") or [""])[0]}]})
        self.reply(200, json.dumps(answers))

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    port_file, log_path = sys.argv[1], sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_path = log_path
    server.original = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] != "-" else None
    if len(sys.argv) > 5:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    open(log_path, "a").close()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_port))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
