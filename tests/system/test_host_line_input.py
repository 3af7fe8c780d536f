"""Typed lines at the host's prompts, through the real door and a real FTP
server: arrow keys and other escape sequences never reach the answer, left and
right edit inside it, up walks the caller's earlier answers, Tab completes a
name from the listing the door has just shown, and the width limit rings."""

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
