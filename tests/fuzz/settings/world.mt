gameid = quarnish
backend = sqlite3
load_mod_default = true
