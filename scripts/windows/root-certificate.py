#!/usr/bin/env python3
"""Writes a registry file that puts a PEM certificate into a Wine prefix's machine root store
(HKLM\\Software\\Microsoft\\SystemCertificates\\Root), for `wine reg import`: the key is the
certificate's SHA-1 in capitals, its value "Blob" the certificate property (0x20) holding the DER."""

import hashlib
import ssl
import struct
import sys


def main():
    certificate, output = sys.argv[1], sys.argv[2]
    with open(certificate, encoding="ascii") as pem:
        der = ssl.PEM_cert_to_DER_cert(pem.read())
    thumbprint = hashlib.sha1(der).hexdigest().upper()
    blob = struct.pack("<III", 0x20, 1, len(der)) + der
    text = ",".join(f"{byte:02x}" for byte in blob)
    key = ("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\"
           + thumbprint)
    with open(output, "w", encoding="ascii", newline="\r\n") as reg:
        reg.write(f"REGEDIT4\n\n[{key}]\n\"Blob\"=hex:{text}\n\n")
    print(thumbprint)


if __name__ == "__main__":
    main()
