#include "host/StandInHub.h"
