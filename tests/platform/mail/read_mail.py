"""Reads a mail as a mail program or client would and prints it as JSON.

Python's own e-mail package is the reader, so the tests check the mails the
layer writes against an independent parser: the envelope recipients that
"sendmail -t" takes from the header, the decoded subject and sender name,
and every part decoded.
"""
import base64
import email
import email.header
import email.policy
import email.utils
import json
import re
import sys


def unfolded(value):
    # A line break before a blank is folding, no part of the value.
    return re.sub(r"\r?\n(?=[ \t])", "", value)


def decoded(value):
    return str(email.header.make_header(email.header.decode_header(unfolded(value))))


def addresses(raw, field):
    return email.utils.getaddresses([unfolded(v) for v in raw.get_all(field, [])])


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    raw = email.message_from_bytes(data, policy=email.policy.compat32)
    msg = email.message_from_bytes(data, policy=email.policy.default)
    header_end = data.find(b"\n\n")
    header_lines = data[: header_end if header_end >= 0 else len(data)].decode("latin-1").split("\n")
    recipients = []
    for field in ("To", "Cc", "Bcc", "Resent-To", "Resent-Cc", "Resent-Bcc"):
        for name, address in addresses(raw, field):
            recipients.append({"field": field, "name": decoded(name), "address": address})
    parts = []
    defects = [type(d).__name__ for d in msg.defects]
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        entry = {"type": part.get_content_type(), "filename": part.get_filename(),
                 "disposition": part.get_content_disposition()}
        payload = part.get_payload(decode=True) or b""
        entry["base64"] = base64.b64encode(payload).decode("ascii")
        if part.get_content_maintype() == "text":
            entry["text"] = part.get_content()
        parts.append(entry)
    out = {
        "fields": [k for k in raw.keys()],
        "header_lines": header_lines,
        "subject": decoded(raw["Subject"]) if raw["Subject"] is not None else None,
        "from": [{"name": decoded(n), "address": a} for n, a in addresses(raw, "From")],
        "content_type": msg.get_content_type(),
        "recipients": recipients,
        "rcpt_to": raw.get_all("X-RcptTo", []),
        "parts": parts,
        "defects": defects,
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
