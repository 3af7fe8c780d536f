// What the door calls itself: in its banner, its log lines and POWERBBS_INFO.
#pragma once

#define DOOR_NAME "ZENKO"
#define DOOR_VERSION "1.5"
