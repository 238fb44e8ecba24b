#!/usr/bin/env python3
"""Writes corpus.txt, the phrase list of the offline suggestion service.

The phrases are made up from a few product heads and the kind of words people
put after them, so that every head has completions for the bare head and for
many of the letters a to z. Run it again after changing the lists below.
"""
import os

HEADS = [
    "red shoes", "garden tools", "coffee maker", "running shoes", "dog food",
    "laptop bag", "winter jacket", "office chair", "baby stroller", "water bottle",
    "hiking boots", "yoga mat", "cat litter", "desk lamp", "gas grill",
    "electric bike", "phone case", "wireless headphones", "kitchen knife", "tea kettle",
    "rain boots", "camping tent", "bird feeder", "wall clock", "guitar strings",
    "blue jeans", "paint brushes", "fishing rod", "board games", "ceiling fan",
    "flower pots", "gaming mouse", "hair dryer", "ice skates", "jigsaw puzzle",
    "lawn mower", "memory foam pillow", "night light", "oven mitts", "picnic basket",
]

AFTER = [
    "", "for women", "for men", "for kids", "sale", "cheap", "near me", "online",
    "reviews", "amazon", "and accessories", "as a gift", "best price", "black friday",
    "brand new", "clearance", "comparison", "coupon", "deals", "discount", "diy",
    "ebay", "eco friendly", "for beginners", "for sale", "guide", "handmade",
    "how to choose", "ideas", "in stock", "jumbo size", "kit", "kmart", "large",
    "leather", "lightweight", "made in usa", "mini", "nike", "on sale today",
    "outlet", "premium", "quality", "quick delivery", "rental", "repair",
    "set", "small", "store", "target", "top rated", "uk", "under 50",
    "used", "vintage", "walmart", "waterproof", "wholesale", "xl", "xmas gift",
    "youth", "yellow", "zero waste", "zip", "2024", "with free shipping",
]

BEFORE = ["best", "cheap", "buy", "how to clean", "where to buy", "used", "new", "vintage"]


def phrases():
    seen = set()
    for head in HEADS:
        for after in AFTER:
            text = (head + " " + after).strip()
            if text not in seen:
                seen.add(text)
                yield text
        for before in BEFORE:
            text = before + " " + head
            if text not in seen:
                seen.add(text)
                yield text
        # The head with its words swapped, as people also type it.
        words = head.split()
        if len(words) == 2:
            swapped = words[1] + " " + words[0]
            if swapped not in seen:
                seen.add(swapped)
                yield swapped
    # A few phrases with characters that need escaping in XML and in addresses.
    for text in ["red shoes & boots", "red shoes <size 9>", "red shoes \"classic\"",
                 "red shoes men's", "garden tools & equipment", "caf\u00e9 red shoes"]:
        yield text


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus.txt")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for text in phrases():
            f.write(text + "\n")


if __name__ == "__main__":
    main()
