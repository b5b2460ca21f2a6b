#!/usr/bin/python3
"""A Modbus TCP client for the tests, on Debian's pymodbus: prints what it saw as JSON.

    modbus_probe.py PORT read BOARD UNIT   a board's input registers, discrete inputs, and the
                                           input registers again ("before", "bits", "after")
    modbus_probe.py PORT refused           the exception codes of writes and of reads
                                           outside the map
    modbus_probe.py PORT from ADDRESS      whether a connection from ADDRESS is answered
"""
import json
import socket
import sys
import types

# Debian's pymodbus imports its serial client even for TCP; the serial modules are not needed.
for name in ("serial", "serial_asyncio"):
    try:
        __import__(name)
    except ImportError:
        stub = types.ModuleType(name)
        stub.create_serial_connection = None
        sys.modules[name] = stub

from pymodbus.client import ModbusTcpClient  # noqa: E402
from pymodbus.pdu import ExceptionResponse  # noqa: E402


def code(response):
    if isinstance(response, ExceptionResponse):
        return response.exception_code
    return None if response.isError() else 0


def closed_after(frame, port):
    """Whether the server closes a connection on which frame was sent, unanswered."""
    with socket.create_connection(("127.0.0.1", port), timeout=3) as raw:
        raw.sendall(frame)
        try:
            return raw.recv(100) == b""
        except (ConnectionResetError, socket.timeout):
            return False


def main():
    port = int(sys.argv[1])
    command = sys.argv[2]
    source = (sys.argv[3], 0) if command == "from" else None
    client = ModbusTcpClient("127.0.0.1", port=port, timeout=3, retries=0,
                             source_address=source)
    if not client.connect():
        print(json.dumps({"connected": False}))
        return
    if command == "read":
        base = 100 * int(sys.argv[3])
        unit = int(sys.argv[4])
        before = client.read_input_registers(base, 39, slave=unit)
        bits = client.read_discrete_inputs(base, 29, slave=unit)
        after = client.read_input_registers(base, 39, slave=unit)
        print(json.dumps({"before": before.registers, "bits": bits.bits[:29],
                          "after": after.registers}))
    elif command == "refused":
        print(json.dumps({
            "05": code(client.write_coil(0, True, slave=1)),
            "06": code(client.write_register(0, 7, slave=1)),
            "15": code(client.write_coils(0, [True, False], slave=1)),
            "16": code(client.write_registers(0, [1, 2], slave=1)),
            "holding": code(client.read_holding_registers(0, 1, slave=1)),
            "gap": code(client.read_input_registers(39, 1, slave=1)),
            "across": code(client.read_input_registers(30, 80, slave=1)),
            "beyond": code(client.read_input_registers(400, 2, slave=1)),
            "bits beyond": code(client.read_discrete_inputs(29, 1, slave=1)),
            "block": code(client.read_input_registers(300, 39, slave=1)),
            # protocol id 7, then a length beyond the largest frame
            "protocol closes": closed_after(bytes([0, 1, 0, 7, 0, 6, 1, 4, 0, 0, 0, 1]), port),
            "length closes": closed_after(bytes([0, 1, 0, 0, 1, 0, 1, 4]), port),
        }))
    elif command == "from":
        try:
            answered = not client.read_input_registers(0, 1, slave=1).isError()
        except Exception:  # a closed connection is raised by some versions
            answered = False
        print(json.dumps({"connected": True, "answered": answered}))
    client.close()


main()
