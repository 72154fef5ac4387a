"""Fails, naming the file and the place, when one of the files given is not well-formed XML."""

import sys
import xml.dom.minidom
import xml.parsers.expat

for path in sys.argv[1:]:
    try:
        xml.dom.minidom.parse(path)
    except (OSError, xml.parsers.expat.ExpatError) as error:
        sys.exit(f"{path}: {error}")
