"""Texts for the benchmarks that read like prose to an indexer: one vocabulary
of pseudo-words made from a fixed seed, drawn with Zipf's frequencies (the
short words the common ones), in sentences and paragraphs wrapped to the
viewer's width, with the viewer's markup ({word} highlighted, [words] black on
grey, <word> blinking) and the accented letters of code page 850. Each disk
also has names of its own (a person, a place), the rare words of a shelf.

    texts = Prose(seed).text(rng, lines)   # a text of about that many lines
"""
import bisect
import itertools
import random

VOCABULARY = 4000
# Zipf-Mandelbrot: rank r drawn in proportion to 1 / (r + SHIFT) ** EXPONENT.
EXPONENT, SHIFT = 1.05, 2.7
ONSETS = ("b c d f g h j k l m n p r s t v w z br ch cl dr fl gr pl pr sh st th tr "
          "b c d f l m n p r s t v").split()
VOWELS = "a e i o u a e i o u a e o ai ea ou".split()
# Letters of code page 850 beyond ASCII, each standing for the plain vowel now and then.
ACCENTED = {"a": "àâäåæ", "e": "éèêë", "i": "îïì", "o": "ôöòø", "u": "ûüù"}
CODAS = ("", "", "", "n", "r", "s", "l", "t", "m", "nd", "st", "rk")
ACCENTED_CODAS = "çñß"
WIDTH = 76  # at most, markup included: a line never passes the viewer's 79 columns


def syllable(rng, accents):
    vowel = rng.choice(VOWELS)
    if accents and vowel in ACCENTED and rng.random() < 0.06:
        vowel = rng.choice(ACCENTED[vowel])
    coda = rng.choice(CODAS)
    if accents and rng.random() < 0.03:
        coda = rng.choice(ACCENTED_CODAS)
    return rng.choice(ONSETS) + vowel + coda


def pseudo_word(rng, syllables, accents=True):
    return "".join(syllable(rng, accents) for _ in range(syllables))


class Prose:
    def __init__(self, seed=1985):
        rng = random.Random(seed)
        words, seen = [], set()
        while len(words) < VOCABULARY:
            # The commoner a word, the shorter: one syllable for the first
            # hundred or so, up to four for the rarest.
            rank = len(words)
            syllables = 1 + (rank > 120) + (rank > 900) + (rank > 2600 and rng.random() < 0.6)
            word = pseudo_word(rng, syllables)
            if word not in seen:
                seen.add(word)
                words.append(word)
        self.words = words
        self.cumulative = list(itertools.accumulate(
            1 / (rank + 1 + SHIFT) ** EXPONENT for rank in range(VOCABULARY)))

    def common_word(self):
        """The commonest word of plain ASCII letters, as a search box is typed."""
        return next(word for word in self.words if word.isascii())

    @staticmethod
    def names(number):
        """The names of disk `number`: ASCII, capitalised, of three syllables."""
        rng = random.Random(-number - 1)
        return [pseudo_word(rng, 3, accents=False).capitalize() for _ in range(3)]

    def sentence(self, rng, names):
        count = rng.randint(4, 20)
        words = rng.choices(self.words, cum_weights=self.cumulative, k=count)
        if names and rng.random() < 0.08:
            words[rng.randrange(count)] = rng.choice(names)
        words[0] = words[0].capitalize()
        for index in range(count - 1):
            if rng.random() < 0.07:
                words[index] += ","
        mark = rng.random()
        if mark < 0.06:
            start = rng.randrange(count)
            words[start] = "{" + words[start] + "}"
        elif mark < 0.09 and count > 3:
            start = rng.randrange(count - 2)
            words[start] = "[" + words[start]
            words[start + 2] += "]"
        elif mark < 0.1:
            start = rng.randrange(count)
            words[start] = "<" + words[start] + ">"
        end = rng.random()
        words[-1] += "?" if end < 0.05 else "!" if end < 0.08 else "."
        return words

    def text(self, rng, lines, names=()):
        """A text of about `lines` lines (a few more, to end its paragraph): a
        heading now and then, paragraphs of two to seven sentences, a blank
        line between them. The first paragraph names the disk's first name."""
        out = []
        first = True
        while len(out) < lines:
            if out and rng.random() < 0.15:
                heading = rng.choices(self.words, cum_weights=self.cumulative,
                                      k=rng.randint(1, 4))
                out += ["{" + " ".join(heading).title() + "}", ""]
            words = []
            for _ in range(rng.randint(2, 7)):
                words += self.sentence(rng, names)
            if first and names:
                words.insert(rng.randrange(len(words)), names[0])
                first = False
            line = ""
            for word in words:
                if line and len(line) + 1 + len(word) > WIDTH:
                    out.append(line)
                    line = word
                else:
                    line = line + " " + word if line else word
            out += [line, ""]
        return out


def encoded(lines):
    """The lines as a DOS text in code page 850."""
    return "".join(line + "\r\n" for line in lines).encode("cp850")


if __name__ == "__main__":
    prose = Prose()
    sample = random.Random(7)
    print("\n".join(prose.text(sample, 30, Prose.names(7))))
    counts = {}
    for _ in range(200):
        for line in prose.text(sample, 60):
            for word in line.split():
                counts[word] = counts.get(word, 0) + 1
    print(len(counts), "words seen;", bisect.bisect(sorted(counts.values()), 1), "once")
