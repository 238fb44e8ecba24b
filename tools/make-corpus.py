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

# The default modifier words of each language of the language box (questions go before the
# head, prepositions and comparisons after it), as the program asks them.
MODIFIERS = {
    "en": ("how,what,why,where,when,which,who,will,are,can,is", "for,with,without,to,near,like",
           "vs,versus,or,and,like"),
    "de": ("wie,was,warum,wo,wann,welche,wer,wird,sind,kann,ist", "f\u00fcr,mit,ohne,zu,in der n\u00e4he,wie",
           "vs,versus,oder,und,wie"),
    "it": ("come,cosa,perch\u00e9,dove,quando,quale,chi,sar\u00e0,sono,pu\u00f2,\u00e8", "per,con,senza,a,vicino,come",
           "vs,contro,o,e,come"),
    "fr": ("comment,quoi,pourquoi,o\u00f9,quand,quel,qui,sera,sont,peut,est", "pour,avec,sans,\u00e0,pr\u00e8s de,comme",
           "vs,contre,ou,et,comme"),
    "es": ("c\u00f3mo,qu\u00e9,por qu\u00e9,d\u00f3nde,cu\u00e1ndo,cu\u00e1l,qui\u00e9n,ser\u00e1,son,puede,es",
           "para,con,sin,a,cerca de,como", "vs,contra,o,y,como"),
    "nl": ("hoe,wat,waarom,waar,wanneer,welke,wie,zal,zijn,kan,is", "voor,met,zonder,naar,bij,zoals",
           "vs,versus,of,en,zoals"),
}

# What follows "<question> <head>": per question word in English, the same two words for every
# question of the other languages.
ENGLISH_QUESTION_TAILS = {
    "how": ["work", "are made"], "what": ["do i need", "to buy"], "why": ["rust", "are expensive"],
    "where": ["to buy", "are made"], "when": ["to buy", "to replace"], "which": ["to buy", "are best"],
    "who": ["makes", "sells"], "will": ["last", "rust"], "are": ["worth it", "safe"],
    "can": ["be recycled", "be shipped"], "is": ["worth it", "on sale"],
}
QUESTION_TAILS = {
    "de": ["kaufen", "test"], "it": ["comprare", "recensioni"], "fr": ["acheter", "avis"],
    "es": ["comprar", "opiniones"], "nl": ["kopen", "review"],
}


def modifier_phrases():
    for i, head in enumerate(HEADS):
        # A preposition or a comparison joins the head to the next heads of the list.
        others = [HEADS[(i + 1) % len(HEADS)], HEADS[(i + 2) % len(HEADS)]]
        for language, (questions, prepositions, comparisons) in MODIFIERS.items():
            for question in questions.split(","):
                tails = ENGLISH_QUESTION_TAILS[question] if language == "en" else QUESTION_TAILS[language]
                for tail in tails:
                    yield question + " " + head + " " + tail
            # Words after the head are also found by the letters of a run in any language ("garden
            # tools a" would list Italian's "a"): only the English ones, as the heads are English.
            if language != "en":
                continue
            for preposition in prepositions.split(","):
                yield head + " " + preposition + " " + others[0]
            for comparison in comparisons.split(","):
                for other in others:
                    yield head + " " + comparison + " " + other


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
    # Last, so that the answers above keep their first places: what people type around a head
    # with the modifier words of each language ("how garden tools work", "garden tools vs lawn
    # mower"), for the lookups of questions, prepositions and comparisons.
    for text in modifier_phrases():
        if text not in seen:
            seen.add(text)
            yield text


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus.txt")
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for text in phrases():
            f.write(text + "\n")


if __name__ == "__main__":
    main()
