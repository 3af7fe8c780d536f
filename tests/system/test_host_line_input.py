"""Typed lines at the host's prompts: a table of key sequences typed at the
test door's GetLine, each with the answer the door must get and the bells the
caller must hear; and a visit through the real door and a real FTP server, in
which arrow keys and other escape sequences never reach the answer, left and
right edit inside it, up walks the caller's earlier answers, Tab completes a
name from the listing the door has just shown, and the width limit rings."""

from host_harness import windows_path
from ftp_servers import ftp_tree, make_tree, served_folder, start_ftp_server  # noqa: F401
from text_visit import Visit, text_door  # noqa: F401

UP, LEFT = "\x1b[A", "\x1b[D"
BELL = "\a"
TESTDOOR_PROMPT = "testdoor> "

TREE = {
    "pub/software/zenko.zip": b"zip\n",
    "pub/sources/zenko.tar": b"tar\n",
    "pub/README": b"read me\n",
    "incoming/": None,
}


# The answers each caller of the table has given before its keys, oldest first.
EARLIER_ANSWERS = ["/pub", "/pub/software", "README"]
LISTING = ("-rw-r--r--    1 ftp      ftp          1234 Jan 01 12:00 README\r\n"
           "drwxr-xr-x    2 ftp      ftp          4096 Feb 02  2021 software\r\n"
           "drwxr-xr-x    2 ftp      ftp          4096 Feb 02  2021 sources\r\n"
           "-rw-r--r--    1 ftp      ftp            10 Mar  5 09:30 my file.txt\r\n"
           "lrwxrwxrwx    1 ftp      ftp             3 Mar  5 09:30 pub -> software\r\n")

KEY_SEQUENCES = [
    # (what, keys before Enter, the answer the door gets, bells)
    ("up: the newest answer, never [A", UP, "README", 0),
    ("up in SS3 form", "\x1bOA", "README", 0),
    ("up twice", UP + UP, "/pub/software", 0),
    ("down comes back to what was typed", "ab" + UP + UP + "\x1b[B\x1b[B", "ab", 0),
    ("down below the typed line rings", "ab\x1b[B", "ab", 1),
    ("left, then a letter goes in", "ac" + LEFT + "b", "abc", 0),
    ("home and end", "bc\x1b[Ha\x1b[Fd", "abcd", 0),
    ("delete at the cursor", "abc" + LEFT + LEFT + "\x1b[3~", "ac", 0),
    ("backspace and DEL", "abx\by\x7fz", "abz", 0),
    ("a function key and ctrl-right", "a\x1b[15~\x1b[1;5Cb", "ab", 0),
    ("an Alt key and a lone ESC", "a\x1bxb\x1b", "ab", 0),
    ("other control keys", "a\x01\x02\x1ab", "ab", 0),
    ("Tab: one match", "RE\t", "README", 0),
    ("Tab: a name with a space", "my\t", "my file.txt", 0),
    ("Tab: a link by its own name", "pu\t", "pub", 0),
    ("Tab: two matches ring, one more letter decides", "so\tf\t", "software", 1),
    ("Tab: no match rings", "x\t", "x", 1),
]


def test_key_sequences_give_their_answer_at_the_host(start_host, tmp_path):
    listing = tmp_path / "LIST1.CMD"
    listing.write_bytes(LISTING.encode())
    host = start_host()
    for number, (what, keys, answer, bells) in enumerate(KEY_SEQUENCES, 1):
        # A caller of its own for each sequence: the same earlier answers, and
        # the listing shown on the node just before.
        caller = host.call("John Smith")
        caller.expect(TESTDOOR_PROMPT)
        caller.send("F")
        caller.expect("file? ")
        caller.send_line(windows_path(listing))
        caller.expect("<<shown:")
        for earlier in EARLIER_ANSWERS:
            caller.expect(TESTDOOR_PROMPT)
            caller.send("G")
            caller.expect("log? ")
            caller.send_line(earlier)
            caller.expect(f"<<logged:{earlier}>>")
        caller.expect(TESTDOOR_PROMPT)
        caller.send("G")
        caller.expect("log? ")
        caller.send(keys + "\r")
        echo = caller.expect("\r\n")
        assert caller.expect(">>").endswith(f"<<logged:{answer}>>"), what
        assert echo.count(BELL) == bells, (what, echo)
        caller.hang_up()
        host.wait_for_log("connection closed, node free", node=1, count=number)


def type_answer(visit, prompt, keys):
    """Types keys (Enter included) at prompt; returns the echo of the line."""
    visit.expect_exactly(prompt)
    visit.caller.send(keys)
    return visit.caller.expect("\r\n")


def change_dir(visit, keys, directory):
    visit.choose("C")
    echo = type_answer(visit, "Directory: ", keys + "\r")
    screen = visit.directory_screen()
    assert screen.directory == directory, (echo, screen)
    return echo


def test_a_visit_with_arrow_keys_history_tab_and_the_width_bell(text_door, start_ftp_server,
                                                                served_folder):
    server = start_ftp_server("pyftpdlib", root=make_tree(served_folder / "root", TREE))
    door = text_door()
    visit = door.visit("John Smith")
    visit.choose("E")
    # The port first, then the colon put in before it by moving left: the
    # login shows that the door dialled that port.
    port = str(server.port)
    type_answer(visit, "Server: ", "127.0.0.1" + port + LEFT * len(port) + ":\r")
    visit.pass_login()
    assert visit.directory_screen().server == "127.0.0.1"

    # Left at the C prompt: the letter goes in before the others, and nothing
    # of the arrow keys reaches the server.
    change_dir(visit, "ub" + LEFT + LEFT + "p", "/pub")
    visit.choose("U")
    visit.directory_screen()
    # Tab: "pu" has one match in the listing just shown.
    assert change_dir(visit, "pu\t", "/pub") == "pub\r\n"
    # "so" has two: the bell, and one more letter decides.
    assert change_dir(visit, "so\tf\t", "/pub/software") == "so" + BELL + "ftware\r\n"
    # Up: the last answer again, after going up a folder.
    visit.choose("U")
    visit.directory_screen()
    change_dir(visit, UP, "/pub/software")

    # The width: 49 characters of a name, a bell for each one more; then the
    # line is erased and the empty answer fetches the listing again.
    visit.choose("S")
    echo = type_answer(visit, "Name: ", "x" * 60 + "\b" * 49 + "\r")
    assert echo.startswith("x" * 49 + BELL * 11)
    visit.directory_screen()


def test_a_new_caller_on_the_node_has_none_of_the_last_ones_answers(start_host):
    host = start_host()
    first = host.call("John Smith")
    first.expect(TESTDOOR_PROMPT)
    first.send("G")
    first.expect("log? ")
    first.send_line("a secret")
    first.expect("<<logged:a secret>>")
    first.expect(TESTDOOR_PROMPT)
    first.hang_up()
    host.wait_for_log("connection closed, node free", node=1)

    second = host.call("Jane Doe")
    second.expect("node 1 for Jane / Doe")
    second.expect(TESTDOOR_PROMPT)
    second.send("G")
    second.expect("log? ")
    second.send(UP + "\r")
    assert second.expect("\r\n") == BELL + "\r\n"
    second.expect("<<logged:>>")
