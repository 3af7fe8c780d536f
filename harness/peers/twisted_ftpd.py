"""Twisted's anonymous FTP service over one folder, on 127.0.0.1 only.

    /usr/bin/python3 twisted_ftpd.py ROOT PORT FIRST_PASSIVE LAST_PASSIVE
"""

import sys

from twisted.cred.checkers import AllowAnonymousAccess
from twisted.cred.portal import Portal
from twisted.internet import reactor
from twisted.protocols.ftp import FTP, FTPFactory, FTPRealm

HOST = "127.0.0.1"


class LoopbackFTP(FTP):
    # Its data connections listen on loopback too, not on every interface.
    def listenFactory(self, port, factory):
        return reactor.listenTCP(port, factory, interface=HOST)


def main():
    root, port, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    factory = FTPFactory(Portal(FTPRealm(root), [AllowAnonymousAccess()]))
    factory.protocol = LoopbackFTP
    factory.passivePortRange = range(first, last + 1)
    reactor.listenTCP(port, factory, interface=HOST)
    reactor.run()


if __name__ == "__main__":
    main()
