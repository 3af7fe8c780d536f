"""The host commands as a caller over telnet sees them, through the test door:
each key of its menu runs one host command, shows "<<name:value>>" and logs
"testdoor: name value gone=N"."""

import pytest

from host_harness import dialer, strip_ansi, windows_path

DISPLAY_CODE_7 = "\x1b[0;37m"

PROMPT = "testdoor> "


@pytest.fixture
def host(start_host, tmp_path):
    text = tmp_path / "text"
    text.mkdir()
    (text / "UNIX.TXT").write_bytes(b"first line\nsecond line\n")
    (text / "DOS.TXT").write_bytes(b"dos one\r\ndos two\r\n")
    return start_host(args=["--text", windows_path(text), "--send", "outbox",
                            "--dial-up-wait", "2"])


@pytest.fixture
def caller(host):
    caller = host.call("John Smith")
    caller.expect(PROMPT)
    return caller


def run(caller, key, *answers, result=None):
    """Presses a menu key, answers the door's prompts with lines, and returns the
    text up to the result marker (">>" closes it)."""
    caller.send(key)
    for answer in answers:
        caller.expect("? ")
        caller.send_line(answer)
    seen = caller.expect(">>" if result is None else result)
    caller.expect(PROMPT)
    return seen


def test_name_prompt_negotiation_and_placeholders(host, door_build):
    caller = host.call()
    caller.expect("Name: ")
    # Character at a time with the host echoing: WILL ECHO, WILL SGA, DO SGA,
    # before the prompt.
    assert bytes(caller.raw[:9]) == bytes([255, 251, 1, 255, 251, 3, 255, 253, 3])
    caller.send_line("   ")  # nothing but blanks is no name
    caller.expect("Name: ")
    caller.send_line("  Mary Ann Lee ")
    caller.expect("node 1 for Mary / Ann Lee\r\n")
    caller.expect(PROMPT)
    host.wait_for_log(f"Mary Ann Lee enters {door_build.title(host.door)}", node=1)
    host.wait_for_log("testdoor - start", node=1)


def test_clear_screen_and_cursor_back_are_ansi(caller):
    assert "\x1b[2J\x1b[H<<cleared:>>" in run(caller, "C")
    assert "\x1b[7D<<back:7>>" in run(caller, "B", "7")
    # No sequence for nothing to move.
    seen = run(caller, "B", "0")
    assert "\x1b[" not in seen and "<<back:0>>" in seen


# The maximum is the width of the door's field, its terminator included: "50"
# takes 49 characters, as many as the door's 50-byte names hold.
@pytest.mark.parametrize("maximum, typed, line", [
    ("5", "abcdefg\b\bxy", "abxy"),          # the limit holds, backspace frees room
    ("50", "x" * 60, "x" * 49),              # the door's names
    ("5", "ab\x7f\x7fcd", "cd"),             # DEL erases as backspace does
    ("5", "\b\bab", "ab"),                   # backspace on an empty line does nothing
    ("10", "a\x01b\x07c", "abc"),            # control keys are no characters
    ("0", "abc", ""),
    ("1", "abc", ""),                        # room for the terminator only
    ("999", "x" * 300, "x" * 255),           # never beyond the door's 256-byte buffer
], ids=["limit", "door-name", "delete", "empty-backspace", "control-keys", "zero", "one",
        "buffer-bound"])
def test_get_line(caller, maximum, typed, line):
    caller.send("L")
    caller.expect("max? ")
    caller.send_line(maximum)
    caller.expect("line? ")
    caller.send(typed + "\r")
    seen = caller.expect(">>")
    assert f"<<line:{line}|{len(line)}>>" in seen


def test_get_line_echo_shows_the_erasing(caller):
    caller.send("L")
    caller.expect("max? ")
    caller.send_line("4")
    caller.expect("line? ")
    caller.send("abcd\bX\r")
    # d is beyond the limit: the bell, no echo; the backspace erases c on the screen.
    assert caller.expect("\r\n") == "abc\a\b \bX\r\n"


def test_enter_as_cr_lf_and_bare_lf(caller):
    for enter in (b"\r\n", b"\n"):
        caller.send("L")
        caller.expect("max? ")
        caller.send(b"9" + enter)
        caller.expect("line? ")
        caller.send(b"ok" + enter)
        assert "<<line:ok|2>>" in caller.expect(">>")
        caller.expect(PROMPT)


@pytest.mark.parametrize("keys, typed, answer", [
    ("AB1", "cb", "B"),      # c is not listed; lower-case b counts as B
    ("AB1", "x1", "1"),      # a listed digit as it is
    ("Ab", "b", "b"),        # a listed lower-case key matches itself
    ("AB", "\x03A", "A"),    # Ctrl-C is not listed
], ids=["lower-case", "digit", "listed-lower", "ctrl-c"])
def test_get_menu_key(caller, keys, typed, answer):
    caller.send("M")
    caller.expect("keys? ")
    caller.send_line(keys)
    caller.send(typed)
    assert f"<<menukey:{answer}>>" in caller.expect(">>")


def test_the_door_menu_takes_lower_case_keys(caller):
    caller.send("x")
    assert "<<gone:N>>" in caller.expect(">>")


@pytest.mark.parametrize("typed, answer, echo", [
    ("zy", "Y", "Yes"), ("Y", "Y", "Yes"), ("n", "N", "No"), ("qN", "N", "No"),
])
def test_ask_yes_no(caller, typed, answer, echo):
    caller.send("Y")
    caller.expect("Y\r\n")  # the menu's echo of its key
    caller.send(typed)
    seen = caller.expect(">>")
    assert seen.startswith(echo + "\r\n")
    assert f"<<yesno:{answer}>>" in seen


@pytest.mark.parametrize("typed, code", [(b"\x03", 3), (b"\r\0", 13), (b"a", 97), (b"\x1b", 27)])
def test_get_key(caller, typed, code):
    caller.send("K")
    caller.expect("K\r\n")
    caller.send(typed)
    assert f"<<key:{code}>>" in caller.expect(">>")


def test_pause_waits_for_any_key_and_clears_its_prompt(caller):
    caller.send("P")
    caller.expect("Press any key to continue")
    assert "<<paused" not in caller.read_for(0.5)
    caller.send(" ")
    assert caller.expect(">>") == "\r\x1b[K<<paused:>>"


def test_key_waiting(caller):
    assert "<<waiting:N>>" in run(caller, "N")
    caller.send("Nz")  # z is typed ahead of the door's KeyWaiting
    assert "<<waiting:Y>>" in caller.expect(">>")


def test_caller_gone_answers_no_while_connected(caller):
    assert "<<gone:N>>" in run(caller, "X")


def test_long_text_comes_whole(caller):
    seen = run(caller, "T")
    digits = "".join(str(i % 10) for i in range(600))
    assert digits + "\r\n<<long:600>>" in seen


def test_every_line_end_from_the_door_becomes_cr_lf(caller):
    seen = run(caller, "R")
    assert "one\r\ntwo\r\nthree\r\nfour\r\nfive<<lines:>>" in seen


@pytest.mark.parametrize("name, shown", [
    ("UNIX.TXT", "first line\r\nsecond line\r\n"),
    ("DOS.TXT", "dos one\r\ndos two\r\n"),
])
def test_show_file_by_bare_name_from_the_text_folder(caller, name, shown):
    assert run(caller, "F", name).endswith(shown + f"<<shown:{name}>>")


def test_show_file_by_path_and_the_door_may_delete_it_at_once(caller, tmp_path):
    listing = tmp_path / "LIST1.CMD"
    listing.write_bytes(b"-rw-r--r-- 1 ftp ftp 5 Jan 1 2020 a.txt\n")
    seen = run(caller, "F", "!" + windows_path(listing))
    assert "a.txt\r\n<<shown:deleted>>" in seen
    assert not listing.exists()


def test_show_file_missing_is_logged_and_the_visit_goes_on(host, caller):
    assert "<<shown:NOSUCH.TXT>>" in run(caller, "F", "NOSUCH.TXT")
    line = host.wait_for_log("ShowFile: cannot open", node=1)
    assert line.text.endswith("NOSUCH.TXT (error 2)")
    assert "<<gone:N>>" in run(caller, "X")


def test_expand_codes_fit_the_doors_buffers(host):
    # The door's own buffers: |LAST| in 32 bytes, |FIRST| in 52, @7@ in 12, the
    # listing name and the download record's name line. The test door guards the
    # bytes after each and shows "overrun" if the host wrote there. A name longer
    # than the host keeps is not taken at the prompt.
    caller = host.call("Bartholomew Featherstonehaugh-Smythe")
    caller.expect(PROMPT)
    kept = "Bartholomew Featherstonehaugh-"
    assert len(kept) == 30
    host.wait_for_log(f"{kept} enters", node=1)
    cases = [
        ("32", "|LAST|", "Featherstonehaugh-"),
        ("52", "|FIRST|", "Bartholomew"),
        ("12", "@7@", DISPLAY_CODE_7),
        ("100", "LIST|NODE#|.CMD for |NAME|", f"LIST1.CMD for {kept}"),
        ("100", " " * 33 + "|NAME|", " " * 33 + kept),
    ]
    for width, text, expanded in cases:
        seen = run(caller, "E", width, text)
        assert f"<<expanded:{expanded}>>" in seen, (width, text)


def test_send_file_copies_into_the_callers_folder(host, caller, tmp_path):
    source = tmp_path / "DL00001.ZIP"
    payload = bytes(range(256)) * 40
    source.write_bytes(payload)
    seen = run(caller, "S", "1~" + windows_path(source))
    assert "File sent to you: DL00001.ZIP\r\n" in seen
    assert (host.outbox / "John_Smith" / "DL00001.ZIP").read_bytes() == payload

    seen = run(caller, "S", "1~UNIX.TXT")  # a bare name comes from the text folder
    assert "File sent to you: UNIX.TXT" in seen
    assert (host.outbox / "John_Smith" / "UNIX.TXT").read_bytes() == b"first line\nsecond line\n"
    host.wait_for_log("SendFile ", node=1, count=2)


@pytest.mark.parametrize("request_text, logged", [
    ("2~UNIX.TXT", 'SendFile "2~UNIX.TXT" refused'),
    ("UNIX.TXT", 'SendFile "UNIX.TXT" refused'),
    ("1~", 'SendFile "1~" refused'),
    ("1~..", 'SendFile "1~.." refused'),
    ("1~NOSUCH.ZIP", "NOSUCH.ZIP failed (error 2)"),
])
def test_send_file_refusals_are_told_and_logged(host, caller, request_text, logged):
    seen = run(caller, "S", request_text)
    assert "could not be sent." in seen
    host.wait_for_log(logged, node=1)
    assert not list(host.outbox.glob("*/*"))


def test_dial_up_runs_and_its_exit_status_is_logged(host, caller):
    run(caller, "D", dialer(0, 3))
    host.wait_for_log(f'DialUp "{dialer(0, 3)}" ended with exit status 3', node=1)
    run(caller, "D", "nosuchdialer.exe")
    host.wait_for_log('DialUp "nosuchdialer.exe" could not be started', node=1)


def test_dial_up_is_waited_for_within_its_bound(host, caller):
    # --dial-up-wait 2: a dialer that takes longer is left running, the door goes on.
    run(caller, "D", dialer(5, 0))
    host.wait_for_log(f'DialUp "{dialer(5, 0)}" still running after 2 s', node=1)
    line = host.wait_for_log("testdoor: dialed", node=1)
    assert "gone=N" in line.text


def test_set_activity_log_line_and_unknown_command(host, caller):
    run(caller, "A", "Internet: FTP")
    host.wait_for_log("activity: Internet: FTP", node=1)
    run(caller, "G", "* ZENKO - start")
    assert host.wait_for_log("* ZENKO - start", node=1).text == "* ZENKO - start"
    run(caller, "U")
    host.wait_for_log("unknown host command 12345 ignored", node=1)
    assert "<<gone:N>>" in run(caller, "X")


def test_a_line_end_in_a_log_line_does_not_make_two_lines(host, caller):
    run(caller, "I")
    assert host.wait_for_log("testdoor: first half", node=1).text == "testdoor: first half"
    raw = host.log_text()
    assert "second half" not in raw
    assert all(line.startswith("20") for line in raw.splitlines())


def test_log_lines_carry_date_time_and_node(host, caller):
    second = host.call("Ann Lee")
    second.expect(PROMPT)
    run(second, "G", "from the second")
    line = host.wait_for_log("from the second")
    assert line.node == 2
    assert len(line.date) == 10 and len(line.time) == 8
    assert strip_ansi(line.text) == "from the second"
