// The name of a node's listing file in the door's transfer folder, with the
// host's placeholder for the node's number: the door expands it to make the
// file, and the host to know it when the door shows it (the host keeps its
// names for Tab at a prompt).
#pragma once

#define LISTING_FILE_PATTERN "LIST|NODE#|.CMD"
