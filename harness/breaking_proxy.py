"""A proxy in front of a real FTP server that breaks one download at an exact
byte: the control connection passes through, with each 227 reply pointed at a
data port of the proxy's own; the first file fetched with RETR gets only
cut_at bytes of its data, its data connection is closed, and once the client
has read to that close, its control connection is closed as well (a lost
connection), before any final reply reaches it. Everything after passes
through whole, so the same client can go on with the file.

    with BreakingProxy(server.port, cut_at=4095) as proxy:
        ... connect to 127.0.0.1:proxy.port ...
        proxy.wait_broken()
"""

import re
import socket
import threading

PASSIVE = re.compile(rb"^227 .*?\((\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)")
BLOCK = 65536


def _close(sock):
    # A shutdown first: a close alone leaves the connection open while another
    # thread waits in recv on it.
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()


class BreakingProxy:
    def __init__(self, upstream_port, cut_at, host="127.0.0.1"):
        self.upstream = (host, upstream_port)
        self.cut_at = cut_at
        self.listener = socket.create_server((host, 0))
        self.port = self.listener.getsockname()[1]
        self.broken = threading.Event()
        self.commands = []  # every command the client sent, in order
        self._armed = True
        self._lock = threading.Lock()
        self._sockets = []
        threading.Thread(target=self._serve, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        _close(self.listener)
        with self._lock:
            for sock in self._sockets:
                _close(sock)

    def wait_broken(self, timeout=60):
        assert self.broken.wait(timeout), "the download was never broken"

    def _keep(self, *socks):
        with self._lock:
            self._sockets.extend(socks)

    def _serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(self.upstream)
            self._keep(client, server)
            session = {"client": client, "server": server, "last": b"", "hold": False}
            threading.Thread(target=self._commands, args=(session,), daemon=True).start()
            threading.Thread(target=self._replies, args=(session,), daemon=True).start()

    def _commands(self, session):
        buffered = b""
        while True:
            try:
                data = session["client"].recv(BLOCK)
            except OSError:
                data = b""
            if not data:
                _close(session["server"])
                return
            buffered += data
            while b"\n" in buffered:
                line, _, buffered = buffered.partition(b"\n")
                command = line.rstrip(b"\r")
                session["last"] = command
                self.commands.append(command.decode("latin-1"))
                try:
                    session["server"].sendall(line + b"\n")
                except OSError:
                    return

    def _replies(self, session):
        buffered = b""
        while True:
            try:
                data = session["server"].recv(BLOCK)
            except OSError:
                data = b""
            if not data:
                if not session["hold"]:
                    _close(session["client"])
                return
            buffered += data
            while b"\n" in buffered:
                line, _, buffered = buffered.partition(b"\n")
                match = PASSIVE.match(line)
                if match:
                    line = self._open_data(session, int(match[5]) * 256 + int(match[6]))
                if session["hold"]:
                    continue  # the final reply never reaches the client
                try:
                    session["client"].sendall(line + b"\n")
                except OSError:
                    return

    def _open_data(self, session, server_port):
        listener = socket.create_server(("127.0.0.1", 0))
        self._keep(listener)
        port = listener.getsockname()[1]
        threading.Thread(target=self._data, args=(session, listener, server_port),
                         daemon=True).start()
        return b"227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port // 256, port % 256)

    def _data(self, session, listener, server_port):
        try:
            client, _ = listener.accept()
        except OSError:
            return
        _close(listener)
        server = socket.create_connection(("127.0.0.1", server_port))
        self._keep(client, server)
        sent = 0
        cutting = False
        while True:
            data = server.recv(BLOCK)
            if not cutting and self._armed and session["last"].upper().startswith(b"RETR"):
                with self._lock:
                    cutting, self._armed = self._armed, False
                if cutting:
                    session["hold"] = True
            if cutting:
                take = data[:self.cut_at - sent]
                client.sendall(take)
                sent += len(take)
                if sent >= self.cut_at or not data:
                    self._break(session, client, server)
                    return
                continue
            if not data:
                break
            client.sendall(data)
        client.shutdown(socket.SHUT_WR)
        while client.recv(BLOCK):
            pass
        _close(client)
        _close(server)

    def _break(self, session, client, server):
        # The data connection ends after cut_at bytes; the client reads to its
        # end and closes its side, and only then does its control connection go.
        client.shutdown(socket.SHUT_WR)
        try:
            while client.recv(BLOCK):
                pass
        except OSError:
            pass
        self.broken.set()
        _close(client)
        _close(session["client"])
        _close(server)
        _close(session["server"])
