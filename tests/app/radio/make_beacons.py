"""Builds 802.11 beacon frames with scapy, independently of our parser.

Prints one line per frame: name, frame bytes in hex, then the band, channel,
width, secondary position, security and cipher that the frame advertises.
Exits with status 77 when scapy is not installed.
"""
import sys

try:
    from scapy.layers.dot11 import (AKMSuite, Dot11, Dot11Beacon, Dot11Elt, Dot11EltDSSSet,
                                    Dot11EltHTCapabilities, Dot11EltMicrosoftWPA, Dot11EltRSN,
                                    Dot11EltRates, Dot11EltVendorSpecific, RSNCipherSuite)
except ImportError:
    sys.exit(77)

BSSID = "02:aa:bb:cc:dd:01"
TKIP, CCMP = 2, 4
MS_OUI = 0x0050F2


def beacon(cap, *elements):
    frame = Dot11(type=0, subtype=8, addr1="ff:ff:ff:ff:ff:ff", addr2=BSSID, addr3=BSSID)
    frame = frame / Dot11Beacon(cap=cap)
    for element in elements:
        frame = frame / element
    return bytes(frame)


def ssid(name):
    return Dot11Elt(ID="SSID", info=name)


def rsn(*pairwise):
    return Dot11EltRSN(group_cipher_suite=RSNCipherSuite(cipher=pairwise[0]),
                       pairwise_cipher_suites=[RSNCipherSuite(cipher=c) for c in pairwise],
                       akm_suites=[AKMSuite(suite=2)])


def wpa(*pairwise):
    return Dot11EltMicrosoftWPA(group_cipher_suite=RSNCipherSuite(oui=MS_OUI, cipher=pairwise[0]),
                                pairwise_cipher_suites=[RSNCipherSuite(oui=MS_OUI, cipher=c) for c in pairwise],
                                akm_suites=[AKMSuite(oui=MS_OUI, suite=2)])


def ht_operation(primary, info):
    return Dot11Elt(ID=61, info=bytes([primary, info]) + bytes(20))


def vht_operation(width, centre0, centre1):
    return Dot11Elt(ID=192, info=bytes([width, centre0, centre1, 0xFC, 0xFF]))


RATES_BG = Dot11EltRates(rates=[0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24])
RATES_A = Dot11EltRates(rates=[0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C])
WPS = Dot11EltVendorSpecific(oui=MS_OUI, info=b"\x04\x10\x4a\x00\x01\x10")

# name, frame, band, channel, width, secondary, security, cipher
CASES = [
    ("open-24", beacon("ESS", ssid(b"Lobby"), RATES_BG, Dot11EltDSSSet(channel=6)), 0, 6, 20, 0, 0, 0),
    ("wep-adhoc", beacon("IBSS+privacy", ssid(b"Lab"), RATES_BG, Dot11EltDSSSet(channel=11)), 0, 11, 20, 0, 2, 0),
    ("wpa2-ht40", beacon("ESS+privacy", ssid(b"Office"), RATES_BG, Dot11EltDSSSet(channel=1),
                         Dot11EltHTCapabilities(), rsn(CCMP), ht_operation(1, 0x05)), 0, 1, 40, 1, 4, 2),
    ("wpa-mixed", beacon("ESS+privacy", ssid(b"Old"), RATES_BG, Dot11EltDSSSet(channel=9),
                         wpa(TKIP, CCMP)), 0, 9, 20, 0, 3, 3),
    ("wpa2-and-wpa", beacon("ESS+privacy", ssid(b"Both"), RATES_BG, Dot11EltDSSSet(channel=3),
                            rsn(CCMP), wpa(TKIP)), 0, 3, 20, 0, 4, 2),
    ("wps", beacon("ESS+privacy", ssid(b"Printer"), RATES_BG, Dot11EltDSSSet(channel=4), rsn(CCMP), WPS),
     0, 4, 20, 0, 1, 2),
    ("vht80", beacon("ESS+privacy", ssid(b"Fast"), RATES_A, Dot11EltHTCapabilities(), ht_operation(36, 0x05),
                     vht_operation(1, 42, 0), rsn(CCMP)), 1, 36, 80, 1, 4, 2),
    ("vht160", beacon("ESS+privacy", ssid(b"Faster"), RATES_A, ht_operation(100, 0x07),
                      vht_operation(1, 106, 114), rsn(CCMP, TKIP)), 1, 100, 160, 2, 4, 3),
    ("vht40-centre", beacon("ESS", ssid(b"Mid"), RATES_A, ht_operation(149, 0x05), vht_operation(0, 151, 0)),
     1, 151, 40, 1, 0, 0),
]

for name, frame, *expected in CASES:
    print(name, frame.hex(), *expected)
