"""A one-port inetd: each connection to 127.0.0.1:PORT gets its own run of the
command, with the connection as its standard input and output.

    /usr/bin/python3 inetd_loop.py PORT COMMAND [ARGUMENT...]
"""

import socket
import subprocess
import sys


def main():
    port, command = int(sys.argv[1]), sys.argv[2:]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    children = []
    while True:
        connection, _ = listener.accept()
        children.append(subprocess.Popen(command, stdin=connection, stdout=connection))
        connection.close()
        children = [child for child in children if child.poll() is None]


if __name__ == "__main__":
    main()
