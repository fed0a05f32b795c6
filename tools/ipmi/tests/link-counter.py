#!/usr/bin/python3
"""Relays QEMU's external BMC link (ipmi-bmc-extern) to a BMC and writes each
request QEMU sends, one a line in hex (msg_id, netfn<<2|lun, cmd, data,
checksum; the link's escapes undone), to a log. A black-box count of what
the guest asks the BMC.

It listens on a free loopback port, written to --port-file, for QEMU's
`-chardev socket,...`.

usage: link-counter.py --port-file FILE --bmc PORT --log FILE [--lifetime SECONDS]
"""

import argparse
import os
import socket
import threading

END_MESSAGE, END_COMMAND, ESCAPE = 0xA0, 0xA1, 0xAA


def relay_requests(guest, bmc, log):
    frame, escaped = bytearray(), False
    while True:
        data = guest.recv(4096)
        if not data:
            break
        bmc.sendall(data)
        for byte in data:
            if escaped:
                frame.append(byte & ~0x10)
                escaped = False
            elif byte == ESCAPE:
                escaped = True
            elif byte == END_MESSAGE:
                log.write(frame.hex() + "\n")
                log.flush()
                frame.clear()
            elif byte == END_COMMAND:
                frame.clear()
            else:
                frame.append(byte)
    bmc.close()


def relay_answers(bmc, guest):
    while True:
        data = bmc.recv(4096)
        if not data:
            break
        guest.sendall(data)
    guest.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--bmc", type=int, required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    # Written whole, then renamed: a reader never sees half a number.
    with open(args.port_file + ".new", "w") as out:
        out.write("%d\n" % server.getsockname()[1])
    os.rename(args.port_file + ".new", args.port_file)
    server.settimeout(args.lifetime)
    with open(args.log, "a") as log:
        while True:
            try:
                guest, _ = server.accept()
            except socket.timeout:
                return
            bmc = socket.create_connection(("127.0.0.1", args.bmc))
            threads = [threading.Thread(target=relay_requests, args=(guest, bmc, log), daemon=True),
                       threading.Thread(target=relay_answers, args=(bmc, guest), daemon=True)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()


if __name__ == "__main__":
    main()
