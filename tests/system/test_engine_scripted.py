"""The FTP engine against the scripted server: replies that no real server
gives on demand, connections that fail, and the seams at the WinSock calls
(cancel, destroy, a reset data connection, failed sends and sockets, one byte
per receive). Each case plays a scenario from scenarios/ through
engine-driver.exe in GUI mode and checks what the caller was shown, what was
logged, the files in the transfer folder, the download log and the commands
the server received, byte for byte. A case played as its file says (the
file's [driver] steps) must also give what the file says must be seen."""

import datetime
import socket

import pytest

import host_harness
from engine_driver import (CALLER_NAME, DOWNLOADED, LISTED, FakeResolver, engine,  # noqa: F401
                           run_scripted)
from scripted_ftp import Accept, SendData, ScriptedFtpServer, load_scenario, scenario_names

# The password the scenario files' [commands] and [shown] sections hold.
PASSWORD = "Secret-Pw1"


def play(engine, name, *steps, settings=None, password=PASSWORD):
    """Plays scenario `name`, with the file's settings and these, to the
    driver's steps (see run_scripted), by default the file's own [driver]
    steps; played as written (its steps, no settings of the test's own), it
    then checks what the file says must be seen. Returns
    (run, server, scenario) once the driver has ended. No text shown or
    logged may hold the password."""
    scenario = load_scenario(name)
    steps = list(steps) or scenario.driver
    # The file's sections say what its own steps and settings give.
    as_written = steps == scenario.driver and not settings
    assert steps, f"{name} has no [driver] steps"
    server = ScriptedFtpServer(scenario).start()
    try:
        run = run_scripted(engine, server, steps,
                           settings={"PassWord": PASSWORD, **scenario.settings,
                                     **(settings or {})})
    finally:
        server.stop()
    leaked = [text for text in run.texts() if password in text]
    assert not leaked, f"the password was shown or logged: {leaked}"
    assert run.lost_sockets() == [], run.output
    if as_written:
        check_case(run, server, scenario, engine)
    return run, server, scenario


def check_case(run, server, scenario, engine):
    """What the scenario file says must be seen: the server's script played
    through, the commands (without a [commands] section, those its script
    expects), the lines shown (in this order, others between), the states
    entered, the frames of the kinds its [frames] names and what its [final]
    says holds at the end."""
    server.check()
    assert server.transcript == scenario.expected_commands(), server.commands
    if scenario.shown is not None:
        assert in_order(run.status(), scenario.shown), run.status()
    if scenario.states is not None:
        assert run.states() == scenario.states, run.output
    if scenario.frames is not None:
        check_frames(run, scenario.frames, engine.settings["Folder"])
    if scenario.final is not None:
        check_final(run, engine, scenario, server.port)


def check_frames(run, wanted, folder):
    """Every frame of the kinds [frames] names, exactly and in order; a path
    in the transfer folder is written {folder}NAME."""
    kinds = {payload if kind == "no" else kind for kind, payload in wanted}
    listed = [(kind, payload.replace("{folder}", folder)) for kind, payload in wanted
              if kind != "no"]
    assert [frame for frame in run.frames() if frame[0] in kinds] == listed, run.frames()


def check_final(run, engine, scenario, port):
    """What holds once the run has ended (the keys are in scenarios/README.md):
    session fields, the sockets left open, the transfer folder, the files sent
    to the terminal, the log and the download log."""
    data = data_sent(scenario)

    def content(value):
        if value == "empty":
            return b""
        word, _, number = value.partition(" ")
        assert word == "data" and number.isdigit(), f"not data N or empty: {value!r}"
        return data[int(number) - 1]

    files, sent, log, records = {}, [], [], []
    for key, value in scenario.final:
        if key.startswith("file "):
            files[key[5:]] = content(value)
        elif key.startswith("sent "):
            sent.append((engine.windows_path(key[5:]), content(value)))
        elif key == "log":
            log.append(value.replace("{port}", str(port)))
        elif key == "record":
            records.append(value)
        elif key == "sockets":
            open_now = [] if value == "none" else [run.session()[which + "Socket"]
                                                   for which in value.split(" ")]
            assert run.open_sockets() == open_now, run.output
        elif key in ("controlSocket", "dataSocket"):
            assert (run.session()[key] != -1) == {"open": True, "closed": False}[value], run.output
        elif key in ("files", "sent"):
            assert value == "none", f"{key}= takes only none"
        else:
            assert str(run.session()[key]) == value, run.output
    keys = {key.split(" ")[0] for key, _ in scenario.final}
    if keys & {"file", "files"}:
        assert engine.files() == files
    if keys & {"sent"}:
        assert run.sent_files() == sent
    if log:
        assert run.log() == ([] if log == ["none"] else log)
    if records:
        wanted = []
        for value in records:
            if value != "none":
                name, size, remote, server, directory = value.split(" ")
                wanted += record(name, int(size), remote, server, directory, {today()})[0]
        assert engine.log_lines() == wanted


def data_sent(scenario):
    """The bytes the scenario sends on each of its data connections."""
    connections = []
    for step in scenario.scripts[0]:
        if isinstance(step, Accept):
            connections.append(b"")
        elif isinstance(step, SendData):
            connections[-1] += step.data
    return connections


def commands(*lines):
    return [line.encode("latin-1") + b"\r\n" for line in lines]


def in_order(seen, wanted):
    """Whether wanted occurs in seen in this order (other items between)."""
    items = iter(seen)
    return all(any(item == w for item in items) for w in wanted)


def today():
    return datetime.date.today().strftime("%m-%d-%y")


def record(local_name, size, remote_name, server, directory, dates):
    """The three lines of a download record; dates: the dates it may carry."""
    return [[f"{local_name:<12}{size:>9}{date:>10}  {remote_name}\r\n",
             " " * 33 + f"{server}{directory}\r\n",
             " " * 33 + f"{CALLER_NAME}\r\n"] for date in dates]


# -- every case as its file has it ------------------------------------------------

@pytest.mark.parametrize("name", [name for name in scenario_names()
                                  if load_scenario(name).driver])
def test_case_as_written(engine, name):
    # A new file with [driver] steps is a case by itself; the tests below
    # play the same files again where they check more than the file says.
    play(engine, name)


# -- logging in ----------------------------------------------------------------

PASSWORD_CASES = [
    # (settings, caller's first and last name, the password sent)
    ({"PassWord": "Secret-Pw1", "Domain": "bbs.example"}, ("Ann", "Lee"), "Secret-Pw1"),
    ({"PassWord": "", "Domain": "bbs.example"}, ("Ann", "Lee"), "Ann_Lee@bbs.example"),
    ({"PassWord": "", "Domain": "bbs.example"}, ("Cher", "Cher"), "Cher@bbs.example"),
    ({"PassWord": ""}, ("Ann", "Lee"), "tavik"),
    ({"PassWord": "", "DefaultPassWord": "guest@zenko.example"}, ("Ann", "Lee"),
     "guest@zenko.example"),
]


@pytest.mark.parametrize("settings,names,password", PASSWORD_CASES)
def test_password_choice_sent_and_masked(engine, settings, names, password):
    scenario = load_scenario("greeting-split")
    server = ScriptedFtpServer(scenario).start()
    try:
        run = run_scripted(engine, server, scenario.driver, settings=settings,
                           first=names[0], last=names[1])
    finally:
        server.stop()
    server.check()
    assert server.transcript[1] == f"PASS {password}\r\n".encode("latin-1")
    assert "PASS " + "*" * len(password) + "\r\n" in run.status()
    assert not [text for text in run.texts() if password in text]


# -- transfers -------------------------------------------------------------------------

@pytest.mark.parametrize("where", ["empty", "in a missing folder"])
def test_download_log_that_cannot_be_opened(engine, where):
    listing = "" if where == "empty" else engine.settings["Folder"] + "gone\\DOWNLOAD.LOG"
    run, server, scenario = play(engine, "download-226-early", settings={"Listing": listing})
    server.check()
    assert server.transcript == scenario.expected_commands()
    assert engine.files()["file.bin"] == b"0123456789" * 100
    # Still logged as transferred; no record anywhere, and nothing shown.
    transfer = run.after("get=file.bin")
    assert transfer.log() == ["transferred: file.bin"]
    assert transfer.status() == ["Local Name: file.bin"]
    assert not (engine.transfer / "gone").exists() and not engine.download_log.exists()


def test_names_with_line_ends_make_one_command(engine):
    # A name from the caller is cut at its first line end: the server gets one
    # command, and the log and the download record get one line each.
    run, server, scenario = play(engine, "download-226-early", "connect", "wait=CS_LIST_DONE",
                                 "get=file.bin\r\nDELE file.bin",
                                 DOWNLOADED)
    server.check()
    assert server.transcript[-1] == b"RETR file.bin\r\n"
    assert not [line for line in server.transcript if b"DELE" in line]
    assert run.log()[-1] == "transferred: file.bin"
    assert engine.log_lines() in record("file.bin", 1000, "file.bin", "127.0.0.1", "/",
                                        {today()})

    run, server, _ = play(engine, "late-226-cwd", "connect", "wait=CS_LIST_DONE",
                          "cwd=pub\nDELE README", LISTED)
    server.check()
    assert commands("CWD pub", "PWD") == server.transcript[5:7]
    assert not [line for line in server.transcript if b"DELE" in line]


# -- connections that fail ----------------------------------------------------------

def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def test_refused_connection(engine):
    port = free_port()
    run = engine.run(f"connect=127.0.0.1:{port}", "wait=CS_FAILED")
    message = "Error CONNREFUSED occurred while connecting socket"
    assert run.status() == ["connecting", message]
    assert run.log() == [f"dialling 127.0.0.1 port {port}", message]
    assert run.states() == ["CS_GREETING", "CS_FAILED"]
    assert run.session()["controlSocket"] == -1


@pytest.fixture
def resolver(engine):
    made = []

    def start(answers):
        made.append(FakeResolver(answers, engine.folder).start())
        return made[-1]

    yield start
    for r in made:
        r.stop()


def test_lookup_of_a_name_then_connect(engine, resolver):
    names = resolver({"ftp.zenko.test": "127.0.0.1"})
    server = ScriptedFtpServer(load_scenario("login-list")).start()
    try:
        run = run_scripted(engine, server, [f"connect=ftp.zenko.test:{server.port}",
                                            LISTED], resolver=names)
    finally:
        server.stop()
    server.check()
    assert names.queried("ftp.zenko.test")
    assert run.status()[:3] == ["looking up host name", "connecting",
                                "connected to ftp.zenko.test"]
    assert run.log()[:2] == [f"dialling ftp.zenko.test port {server.port}",
                             "connected to ftp.zenko.test"]
    assert run.session()["serverName"] == "ftp.zenko.test"
    assert run.states()[-1] == "CS_LIST_DONE"


def test_a_name_that_leads_to_this_machine_is_refused_after_the_lookup(engine, resolver):
    # The door's true default: no block listed. The name is public-looking; its
    # address is the machine's own, where a listener must see no connection.
    names = resolver({"ftp.zenko.test": "127.0.0.1"})
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.setblocking(False)
        port = listener.getsockname()[1]
        run = engine.run(f"connect=ftp.zenko.test:{port}", "wait=CS_FAILED",
                         settings={"ReachNetworks": None}, resolver=names)
        with pytest.raises(BlockingIOError):
            listener.accept()
    assert names.queried("ftp.zenko.test")
    refused = "Error: ftp.zenko.test is not a server callers may reach"
    assert run.status() == ["looking up host name", refused]
    assert run.log() == [refused + " (127.0.0.1)"]
    assert run.states() == ["CS_GREETING", "CS_FAILED"]
    assert run.session()["controlSocket"] == -1


def test_unknown_host_name(engine, resolver):
    names = resolver({})
    run = engine.run("connect=nowhere.zenko.test:21", "wait=CS_FAILED", resolver=names)
    message = "Error HOST_NOT_FOUND while resolving address"
    assert names.queried("nowhere.zenko.test")
    assert run.status() == ["looking up host name", message]
    assert run.log() == [message]
    assert run.states() == ["CS_GREETING", "CS_FAILED"]
    assert run.session()["lookupHandle"] == 0


def test_destroy_while_lookup_pending(engine, resolver):
    # The resolver never answers: the lookup is still pending when the window
    # goes, and the destroy cancels it.
    names = resolver({"slow.zenko.test": "hang"})
    run = engine.run("connect=slow.zenko.test:21",
                     f"wait-file={host_harness.windows_path(names.asked)}", "destroy",
                     "wait=CS_IDLE", resolver=names)
    assert names.queried("slow.zenko.test")
    cancels = run.calls("WSACancelAsyncRequest")
    assert len(cancels) == 1 and cancels[0]["result"] == 0, cancels
    assert run.status() == ["looking up host name"]  # no QUIT: nothing was connected
    assert run.frames()[-1] == ("1200203", " ")
    assert run.states()[0] == "CS_GREETING" and set(run.states()[1:]) == {"CS_IDLE"}
    session = run.session()
    assert session["lookupHandle"] == 0 and session["socketWindow"] == 0
    assert session["state"] == "CS_IDLE"


# -- cancel, destroy and the seams at the WinSock calls ------------------------------

BLOCKS = b"0123456789" * 100 + b"abcdefghij" * 100 + b"ABCDEFGHIJ" * 100


def assert_download_failed(run, engine, name="blocks.bin"):
    """Nothing of a failed download is kept: no file, no transfer logged, no record."""
    assert name not in engine.files()
    assert not [line for line in run.log() if line.startswith("transferred")]
    assert engine.log_lines() == []


# A cancel acts at the next event of the data connection, however much one
# event reads.
@pytest.mark.parametrize("block", [None, "65536"])
def test_cancel_during_download(engine, block):
    settings = {"ReadBlock": block} if block else None
    run, server, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                          "get=blocks.bin", "wait-bytes=1000", "poll", "cancel", "poll",
                          DOWNLOADED, "wait-server", settings=settings)
    transfer = run.after("get=blocks.bin")
    # The first block had arrived; the cancel waits for the next data event.
    assert transfer.payloads("1200207")[:2] == ["0", "1000"]
    assert run.after("cancel").frames()[0] == ("1200207", " ")
    assert transfer.states()[-1] == "CS_DOWNLOAD_DONE"
    assert_download_failed(run, engine)
    assert run.session()["controlSocket"] != -1
    assert server.transcript[-1] == b"RETR blocks.bin\r\n"


def test_destroy_during_download(engine):
    run, server, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                          "get=blocks.bin", "wait-bytes=1000", "destroy")
    after = run.after("destroy")
    assert after.frames() == [("1200207", " "), ("1200202", "QUIT\r\n"), ("1200203", " ")]
    assert after.states() == ["CS_DOWNLOAD_DONE", "CS_IDLE"]
    assert_download_failed(run, engine)
    assert server.transcript[-2:] == commands("RETR blocks.bin", "QUIT")
    session = run.session()
    assert session["state"] == "CS_IDLE" and session["socketWindow"] == 0
    assert session["controlSocket"] == -1 and session["dataSocket"] == -1


def test_destroy_before_download_has_its_file(engine):
    # The second download of blocks.bin waits for the reply to TYPE I when the
    # window goes: it has made no file yet, so the first download's file of
    # the same name is neither deleted nor recorded again.
    run, server, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                          "get=blocks.bin", DOWNLOADED, "get=blocks.bin",
                          "wait=CS_DOWNLOAD_TYPE_SENT", "destroy")
    after = run.after("destroy")
    assert after.frames() == [("1200207", " "), ("1200202", "QUIT\r\n"), ("1200203", " ")]
    assert after.log() == []
    assert engine.files()["blocks.bin"] == BLOCKS
    assert len(engine.log_lines()) == 3
    assert server.transcript[-2:] == commands("TYPE I", "QUIT")


def test_reset_data_connection_of_download_fails_it(engine):
    run, _, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                     "seam=reset-data", "get=blocks.bin", DOWNLOADED,
                     "wait-server")
    message = "Error CONNRESET from the recv() function"
    transfer = run.after("get=blocks.bin")
    assert message in transfer.status()
    assert transfer.log() == [message]
    assert transfer.frames()[-1] == ("1200207", " ")
    assert transfer.states()[-1] == "CS_DOWNLOAD_DONE"
    assert_download_failed(run, engine)
    assert run.session()["controlSocket"] != -1


def test_reset_data_connection_of_listing_ends_it(engine):
    run, server, scenario = play(engine, "download-blocks", "seam=reset-data", "connect",
                                 LISTED, "get=blocks.bin",
                                 DOWNLOADED)
    server.check()
    # The listing ends at the reset as if the server had closed: what came
    # before it (the first receive) is the listing, and nothing is reported.
    listing = data_sent(scenario)[0]
    assert [content for _, content in run.sent_files()] == [listing[:246]]
    assert not [s for s in run.status() if s.startswith("Error")]
    assert run.log() == [f"dialling 127.0.0.1 port {server.port}", "connected to 127.0.0.1",
                         "transferred: blocks.bin"]
    assert engine.files()["blocks.bin"] == BLOCKS


FAILED_SEND_CASES = {
    # A sequence's first command: shown and logged, the connection given up.
    "pwd": (["seam=fail-send:1", "pwd", "wait=CS_FAILED"], "CS_FAILED"),
    # RETR, sent from the data connection's connect event: shown and logged;
    # the transfer ends as cancelled, its empty file deleted.
    "retr": (["seam=fail-send:3", "get=blocks.bin", "wait=CS_IDLE,CS_FAILED"], "CS_IDLE"),
    # A command inside a sequence (PASV after TYPE I): shown and logged as well.
    "pasv": (["seam=fail-send:2", "get=blocks.bin", "wait=CS_FAILED"], "CS_FAILED"),
}


@pytest.mark.parametrize("command", FAILED_SEND_CASES)
def test_failed_send(engine, command):
    steps, final = FAILED_SEND_CASES[command]
    run, server, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE", *steps,
                          "wait-server")
    message = "Error CONNRESET from the send() function"
    after = run.after(steps[0])
    assert message in after.status() and after.log() == [message]
    assert "CS_FAILED" in after.states() and after.states()[-1] == final
    session = run.session()
    assert session["controlSocket"] == -1 and session["dataSocket"] == -1
    sent = {"pwd": [], "retr": commands("TYPE I", "PASV"), "pasv": commands("TYPE I")}[command]
    assert server.transcript == commands("USER anonymous", "PWD", "TYPE A N", "PASV",
                                         "LIST") + sent
    assert not [line for line in run.log() if line.startswith("transferred")]
    if command == "retr":
        assert_download_failed(run, engine)
        assert session["aborted"] == 1
        assert after.payloads("1200207") == ["0", " "]


def test_one_byte_per_receive_changes_nothing(engine):
    steps = load_scenario("download-blocks").driver
    normal, normal_server, _ = play(engine, "download-blocks", *steps)
    normal_files = engine.files()
    for path in engine.transfer.iterdir():
        path.unlink()
    engine.download_log.unlink()
    slow, slow_server, _ = play(engine, "download-blocks", "seam=recv-one-byte", *steps)
    normal_server.check()
    slow_server.check()
    assert slow.frames() == normal.frames()
    # The same but for the port each server had.
    assert slow.log()[0].startswith("dialling 127.0.0.1 port ")
    assert slow.log()[1:] == normal.log()[1:]
    assert slow.states() == normal.states()
    assert [c for _, c in slow.sent_files()] == [c for _, c in normal.sent_files()]
    assert engine.files() == normal_files
    assert slow_server.transcript == normal_server.transcript
    assert slow.session()["bytesReceived"] == 3000


def test_data_socket_fails_for_download(engine):
    # A download that cannot make its data socket ends at 34 without a file of
    # its own; the earlier download of the same name is neither shown nor lost.
    run, server, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                          "get=blocks.bin", DOWNLOADED,
                          "seam=fail-data-socket", "get=blocks.bin",
                          DOWNLOADED)
    message = "Error MFILE occurred while creating socket"
    again = run.after("seam=fail-data-socket")
    assert again.status() == [message] and again.log() == [message]
    assert again.states() == ["CS_DOWNLOAD_DONE"]
    assert again.payloads("1200207") == []
    assert run.session()["fileMade"] == 0
    assert engine.files()["blocks.bin"] == BLOCKS
    assert len(engine.log_lines()) == 3
    assert server.transcript[-1] == b"RETR blocks.bin\r\n"


def test_data_socket_fails_for_listing(engine):
    run, server, scenario = play(engine, "list-then-pwd", "connect", "wait=CS_LIST_DONE",
                                 "seam=fail-data-socket", "pwd", LISTED,
                                 "wait-server")
    server.check()
    message = "Error MFILE occurred while creating socket"
    again = run.after("seam=fail-data-socket")
    assert again.status() == [message] and again.log() == [message]
    assert run.states() == scenario.states, run.output
    assert again.states() == ["CS_PWD_SENT", "CS_LIST_DONE"]
    assert again.payloads("1200205") == [] and again.sent_files() == []
    assert run.session()["fileMade"] == 0
    # The earlier listing is untouched.
    assert engine.files()["LIST1.CMD"] == data_sent(scenario)[0]
    assert server.transcript[-1] == b"PWD\r\n"


def test_data_notification_before_its_data_is_waited_out(engine):
    # A receive that finds nothing yet (WSAEWOULDBLOCK) is no end: the listing
    # and the download go on to the server's close, complete.
    run, server, scenario = play(engine, "download-blocks", "seam=data-would-block", "connect",
                                 LISTED, "get=blocks.bin",
                                 DOWNLOADED)
    server.check()
    assert [content for _, content in run.sent_files()] == data_sent(scenario)[:1]
    assert engine.files()["blocks.bin"] == BLOCKS
    assert run.log() == [f"dialling 127.0.0.1 port {server.port}", "connected to 127.0.0.1",
                         "transferred: blocks.bin"]


def test_local_files_that_cannot_be_made(engine):
    # The transfer folder is gone: neither the listing file nor the download's
    # file can be made. Each sequence ends without its data connection and with
    # "Error creating file", and the control connection stays up.
    missing = engine.settings["Folder"] + "gone\\"
    run, server, scenario = play(engine, "data-connect-refused", settings={"Folder": missing})
    server.check()
    assert server.transcript == scenario.expected_commands()
    before = run.before("destroy")
    assert [s for s in before.status() if s.startswith("Error")] == ["Error creating file"] * 2
    assert before.log() == [f"dialling 127.0.0.1 port {server.port}", "connected to 127.0.0.1"
                            ] + ["Error creating file"] * 2
    assert before.payloads("1200205") == [] and before.payloads("1200207") == []
    assert before.states()[-1] == "CS_DOWNLOAD_DONE" and "CS_LIST_DONE" in before.states()
    assert engine.files() == {}


def test_a_dropped_link_during_a_download_leaves_nothing_open(engine):
    # What the host does when a graphical terminal's link drops: the caller's
    # close (frame 1200201), then POWERBBS_END.
    run, server, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                          "get=blocks.bin", "wait=CS_DOWNLOAD_RECEIVING", "frame=1200201; ",
                          "end=1", "wait-command=10082")
    after = run.after("frame=1200201; ")
    assert after.frames() == [("1200207", " "), ("1200202", "QUIT\r\n"), ("1200203", " ")]
    assert [text for code, text in after.commands() if code == 10082] == ["0"]
    assert_download_failed(run, engine)
    assert run.open_sockets() == []
    assert server.commands[-1] == "QUIT"
