// Every page's caption as the book has it, in both languages, and what the reader sees of it: the
// page shows the text of the chosen language on as many lines as it has (the caption strip
// follows the label's height, so the lines are part of the layout), every line at one height and
// within the window. The runner's `captions` command reads the same texts from the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/screen_registry.h"
#include "book/flags.h"
#include "engine/scene/label.h"
#include "tests/book/book_harness.h"

namespace booktest {
namespace {

// One row per page. text is indexed with the same value the test stores in _IDIOMA, so 0 must stay
// English and 1 Spanish. The strings are compared whole with the registry and with the label, so a
// leading blank, a line break or a changed quotation mark counts as a difference.
struct Caption {
    int page;
    const char* text[2];  // English, Spanish: lines end at "\n"; a leading blank is the book's
};

// Written out from the book's text, not read from the pages.
const Caption kCaptions[] = {
    {1,
     " Once upon a time, there lived Mina.\n"
     "One day, as she swept, she saw something\n"
     "on the floor... It was a golden coin!",
     " Érase una vez Mina, limpia y hacendosa.\n"
     "Un día, mientras barría, vio algo en el\n"
     "suelo... ¡Era una moneda de oro!"},
    {2,
     "Mina picked the coin up from the floor\n"
     "and wondered what she could buy with it.",
     "Mina recogió la moneda del suelo y se\n"
     "puso a pensar qué podría comprarse."},
    {3,
     "\"I could buy candy... but no, no,\n"
     "my teeth would hurt! I could buy cakes...\n"
     "but no, no, my tummy would hurt!\"",
     "—Podría comprarme caramelos... ¡pero no,\n"
     "que me dolerían los dientes! ¿Pasteles?\n"
     "¡Tampoco, que me dolería la tripita!"},
    {4, "\"I know! I'll buy a red bow for my tail!\"",
     "—¡Ya lo sé! Me compraré un lazo rojo\n"
     "para mi colita."},
    {5,
     "At the market, Mina asked the shopkeeper\n"
     "for a piece of his best red ribbon.\n"
     "She bought it and went back to her house.",
     "Mina fue al mercado y pidió al tendero\n"
     "un trozo de su mejor cinta roja.\n"
     "La compró y volvió a su casita."},
    {6,
     "The next morning, Mina got up, tied\n"
     "the little bow on her tail and went\n"
     "out for a walk in the street.",
     "A la mañana siguiente, Mina se levantó,\n"
     "se puso el lacito en la cola y salió\n"
     "a pasear por la calle."},
    {7,
     "Along came a slender rooster, who said,\n"
     "\"Oh, Mina, how pretty you are!\n"
     "Will you marry me?\"",
     " Pasó por allí un gallo muy esbelto:\n"
     "—Mina, ¡qué bonita estás! ¿Quieres\n"
     "casarte conmigo?"},
    {8,
     "\"I don't know,\" said Mina. \"What noise\n"
     "do you make at night?\"",
     "—No sé —dijo Mina—. ¿Y qué ruido\n"
     "haces tú por las noches?"},
    {9,
     "\"Cock-a-doodle-doo!\" crowed the rooster.\n"
     "\"Oh no,\" said Mina, \"I won't marry you.\n"
     "I don't like the noise you make!\"",
     "—¡Quiquiriquí! —cantó el gallo.\n"
     "—¡No, no me caso! Ese ruido no me gusta."},
    {10,
     "The rooster left, and along came a dog.\n"
     "\"Mina, you are so pretty!\" he said.\n"
     "\"Will you marry me?\"",
     "Se fue el gallo y llegó un perro:\n"
     "—¡Qué guapa eres, Mina! ¿Quieres\n"
     "casarte conmigo?"},
    {11,
     "\"I don't know,\" said Mina.\n"
     "\"Tell me, what noise do you\n"
     "make at night?\"",
     "—No lo sé —contestó Mina—. Y dime,\n"
     "¿qué ruido haces tú por las noches?"},
    {12,
     " \"Woof! Woof!\" barked the dog.\n"
     "\"Oh no, you scare me! I won't marry you.\"",
     " —¡Guau, guau! —ladró el perro.\n"
     "—¡Ay, qué susto! No me caso contigo."},
    {13,
     " Next door lived a little mouse who\n"
     "loved Mina with all his heart. One day\n"
     "he found his courage and spoke to her.",
     " Al lado de la casa de Mina vivía un\n"
     "ratoncito enamorado de ella. Un día\n"
     "se armó de valor y le habló."},
    {14,
     " \"Hello, neighbour! You are always\n"
     "pretty, but today more than ever!\"",
     "—¡Buenos días, vecina! Siempre estás\n"
     "guapa, pero hoy más que nunca."},
    {15,
     "\"Thank you, how kind of you! But I'm\n"
     "very busy, and I can't talk now.\"",
     "—Gracias, eres muy amable, pero ahora\n"
     "no puedo hablar: estoy muy ocupada."},
    {16,
     "The mouse walked off, head hanging low.\n"
     "Later, a cat came along and spoke to her.",
     "El ratoncito se fue con la cabeza baja.\n"
     "Al rato pasó un gato y le habló."},
    {17,
     "\"Pretty, pretty Mina,\" purred the cat.\n"
     "\"Will you marry me?\"",
     "—Mina, preciosa —ronroneó el gato—,\n"
     "¿te quieres casar conmigo?"},
    {18,
     "\"Hmm, I don't know,\" said Mina.\n"
     "\"And what noise do you make\n"
     "at night?\"",
     "—Pues no lo sé —dijo Mina—. ¿Y qué\n"
     "ruido haces tú por las noches?"},
    {19,
     "The cat answered softly, \"Meow, meow.\"\n"
     "\"Oh, what a sweet voice!\" said Mina.\n"
     "\"Yes, I will marry you!\"",
     "El gato contestó muy dulcemente:\n"
     "—Miau, miau.\n"
     "—¡Qué voz tan dulce! Sí, me caso contigo."},
    {20,
     "On the wedding day, the cat brought a\n"
     "basket for the feast. But when\n"
     "Mina opened it... it was empty!",
     "El día de la boda, el gato trajo una\n"
     "cesta para el banquete. Pero cuando\n"
     "Mina la abrió... ¡estaba vacía!"},
    {21, "\"Where is the food?\" Mina asked innocently.",
     "—¿Y la comida? —preguntó Mina, inocente."},
    {22, " \"Why, the food is you!\" said the cat.", " —¡La comida eres tú! —dijo el gato."},
    {23,
     "Just then, the little mouse burst in!\n"
     "He saved Mina from the cat and chased\n"
     "him far, far away.",
     "De repente llegó el ratoncito, salvó a\n"
     "Mina del gato y lo echó de allí."},
    {24,
     "Mina was so grateful! Nervously,\n"
     "the little mouse said, \"You are the\n"
     "prettiest of all. Will you marry me?\"",
     "Mina estaba muy agradecida, y el\n"
     "ratoncito, muy nervioso, le dijo:\n"
     "—Eres la más guapa. ¿Te casas conmigo?"},
    {25,
     "\"I'm not sure,\" Mina said softly.\n"
     "\"What noise do you make at night?\"",
     "—No sé... ¿Qué ruido haces de noche?"},
    {26,
     "\"At night I sleep, quiet as a mouse!\"\n"
     "\"Then yes,\" said Mina, \"I'll marry you!\"",
     "—Por las noches duermo y estoy calladito.\n"
     "—¡Entonces sí me caso contigo!"},
    {27,
     "And so Mina and the little mouse got\n"
     "married, and they lived happily\n"
     "ever after.",
     "Mina y el ratoncito se casaron y\n"
     "fueron muy felices. Y colorín, colorado,\n"
     "este cuento se ha acabado."},
    {28, " The end ", " Fin "},
};

// Splits only at "\n" and keeps blanks, so the result has one entry more than the text has line
// breaks: "a\nb" gives two lines, and "a\n" gives "a" and an empty one.
std::vector<std::string> linesOf(const std::string& text) {
    // Starting with one empty line means even an empty text yields one entry, so back() is valid
    // from the first character and the caller's division by lines.size() never divides by zero.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Pages must sit in order without gaps or repeats, page n at index n - 1, so that the two tests
// that loop over the table visit each page once.
TEST(Captions, TheTableCoversEveryPage) {
    // ASSERT rather than EXPECT: with a shorter table the loop below would read past its end.
    ASSERT_EQ(std::size(kCaptions), 28u);
    for (int n = 1; n <= 28; ++n) EXPECT_EQ(kCaptions[n - 1].page, n);
}

// Needs no session: the registry is asked directly for both languages, whatever _IDIOMA holds.
// What the page then puts on screen is the next test's concern.
TEST(Captions, TheRegistryHoldsTheBooksText) {
    for (const Caption& c : kCaptions) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        const talvorinda::PageCaptions captions = talvorinda::captionsOf(c.page);
        EXPECT_EQ(captions.english, c.text[0]);
        EXPECT_EQ(captions.spanish, c.text[1]);
    }
}

// Opens the 28 pages in two languages, 56 layouts in all, and gathers one height per line from
// each. Text and width are judged page by page, but the heights only at the end, because they have
// to agree across pages and languages.
TEST(Captions, EachPageShowsItsLanguageOnItsLinesAtOneHeightWithinTheWindow) {
    // One window for the whole test: the heights collected below are compared with each other, so
    // they must all come from the same window size.
    const Window window = pageWindows().back();
    // Every caption is laid out at one font size, so each line adds the same height.
    std::vector<double> lineHeights;
    for (int language : {0, 1}) {
        for (const Caption& c : kCaptions) {
            SCOPED_TRACE("page " + std::to_string(c.page) + (language ? " es" : " en"));
            // A new session for each page and language, so no page is laid out on top of what an
            // earlier one left behind.
            const auto session = boot(window.width, window.height);
            // Set after boot and before open, so the language is already chosen when the page
            // builds its caption.
            _IDIOMA = language;
            // A failed ASSERT leaves the whole test, not just this page, so the comparison after
            // the loops runs only when each page has added its height.
            ASSERT_TRUE(session->open(c.page));
            // The cast gives null both when no node has this name and when the node is not a
            // label, so the single check below covers both before the label is used.
            auto* label = dynamic_cast<eng::Label*>(named(screen(), "captionLabel"));
            ASSERT_NE(label, nullptr);
            const std::string& text = label->text();
            EXPECT_EQ(text, c.text[language]);
            // Split from the label's own text rather than the table's, so the height below is
            // divided by the lines the label was really given.
            const std::vector<std::string> lines = linesOf(text);
            // An empty or blank-only line would keep the count and still change the strip.
            for (const std::string& line : lines)
                EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "empty line";
            // Three lines on page 1 and one on page 4 must give the same quotient. If the label
            // broke page 21's single English line in two by itself, its height would cover two
            // lines but be divided by one, and the value would stand out at about double.
            lineHeights.push_back(label->contentSize().height / static_cast<double>(lines.size()));
            // Touching the full width is still allowed. The text is printed on failure because it
            // shows which line is too long.
            EXPECT_LE(label->boundingBox().size.width, window.width) << text;
        }
    }
    // The lowest and the highest value are enough: if these two agree within the tolerance, so
    // does every pair between them.
    const auto [low, high] = std::minmax_element(lineHeights.begin(), lineHeights.end());
    // Labels without any height would all agree with each other, so the closeness check alone
    // would accept them.
    EXPECT_GT(*low, 0);
    EXPECT_NEAR(*low, *high, 0.5);
}

}  // namespace
}  // namespace booktest
