#!/usr/bin/python3
"""Counts the requests a client sends ipmi_sim, passing every byte on.

  bmc-counter.py link --upstream PORT --port-file FILE --log FILE
      between QEMU's external BMC link (a -chardev socket to the port written
      to FILE) and ipmi_sim's link port: a line "netfn cmd data..." (hex) for
      each request of the guest, "< cc" for each answer's completion code.
      The link's framing: 0xA0 ends a message, 0xA1 a link command, and
      0xA0, 0xA1 or 0xAA inside either travel as 0xAA and the byte OR 0x10;
      a request is msg_id, netfn<<2|lun, cmd, data..., checksum, an answer
      msg_id, (netfn+1)<<2|lun, cmd, completion code, data..., checksum.
  bmc-counter.py lan --upstream PORT --port-file FILE --log FILE
      between a LAN client (UDP on the port written to FILE) and ipmi_sim's
      LAN port: a line "ipmi" for each IPMI message the client sends (an
      RMCP+ session's payload type 0, or an IPMI v1.5 message), "setup" for
      RMCP+ session set-up (Open Session, RAKP 1 and 3). Only the RMCP and
      session headers are read: the payload may be encrypted.
"""

import argparse
import re
import select
import socket
import sys
import threading

ESCAPED = re.compile(rb"\xaa(.)", re.S)


def link_messages(stream):
    """The messages of the link's byte stream, unescaped; link commands dropped."""
    pending = b""
    for chunk in stream:
        pending += chunk
        *done, pending = re.split(rb"([\xa0\xa1])", pending)
        for body, end in zip(done[0::2], done[1::2]):
            if end == b"\xa0":
                yield ESCAPED.sub(lambda m: bytes([m.group(1)[0] & 0xEF]), body)


def relay(source, sink, note):
    def stream():
        while True:
            data = source.recv(4096)
            if not data:
                return
            sink.sendall(data)
            yield data
    try:
        for message in link_messages(stream()):
            if len(message) >= 4:
                note(message)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def count_link(listener, upstream, log):
    lock = threading.Lock()

    def write(line):
        with lock:
            log.write(line + "\n")
            log.flush()

    guest, _ = listener.accept()
    bmc = socket.create_connection(("127.0.0.1", upstream))
    answers = threading.Thread(
        target=relay, args=(bmc, guest, lambda m: write("< %02x" % m[3])), daemon=True)
    answers.start()
    relay(guest, bmc, lambda m: write("%02x %02x %s" % (m[1] >> 2, m[2], m[3:-1].hex(" "))))
    answers.join(5)


def lan_kind(datagram):
    # RMCP: version 06h, reserved, sequence, class 07h (IPMI); then the
    # authentication type, 06h for RMCP+ with the payload type in bits 5:0.
    if len(datagram) < 6 or datagram[0] != 0x06 or datagram[3] & 0x1F != 0x07:
        return None
    if datagram[4] == 0x06 and datagram[5] & 0x3F != 0x00:
        return "setup"
    return "ipmi"


def count_lan(front, upstream, log):
    towards = {}  # one socket towards the BMC per client, so answers find their way back
    while True:
        ready, _, _ = select.select([front] + list(towards.values()), [], [])
        for sock in ready:
            if sock is not front:
                client = next(c for c, s in towards.items() if s is sock)
                front.sendto(sock.recv(65536), client)
                continue
            data, client = front.recvfrom(65536)
            if client not in towards:
                towards[client] = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                towards[client].connect(("127.0.0.1", upstream))
            kind = lan_kind(data)
            if kind:
                log.write(kind + "\n")
                log.flush()
            towards[client].send(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("side", choices=("link", "lan"))
    parser.add_argument("--upstream", type=int, required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    if args.side == "link":
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", 0))
        sock.listen(1)
    else:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
    with open(args.port_file, "w") as f:
        f.write("%d\n" % sock.getsockname()[1])
    with open(args.log, "w") as log:
        (count_link if args.side == "link" else count_lan)(sock, args.upstream, log)
    return 0


if __name__ == "__main__":
    sys.exit(main())
