"""Prints the folder to install the Python module tavimo128 in, for an
installation prefix, as this python3 looks for modules:

    python_dir.py PREFIX

/usr (also a staging folder ending in /usr, as the package is built in) gives
/usr/lib/python3/dist-packages, /usr/local Debian's
/usr/local/lib/python3.X/dist-packages, the user's base (~/.local) the user's
site-packages; these python3 searches by itself. Any other prefix gives
"PYTHONPATH <prefix>/lib/python3.X/site-packages": that folder must go into
PYTHONPATH.
"""
import os
import re
import site
import sys

prefix = os.path.abspath(sys.argv[1])
version = "python%d.%d" % sys.version_info[:2]
if re.search(r"(^|/)usr$", prefix):
    print(prefix + "/lib/python3/dist-packages")
elif prefix == "/usr/local":
    print("/usr/local/lib/%s/dist-packages" % version)
elif os.path.realpath(prefix) == os.path.realpath(site.getuserbase()):
    print(site.getusersitepackages())
else:
    print("PYTHONPATH " + os.path.join(prefix, "lib", version, "site-packages"))
