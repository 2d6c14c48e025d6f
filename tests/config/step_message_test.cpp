/*
 * Checks how a step command in XML fills a StepRecord through ParseStepMessage, and how
 * BuildStepReply turns a record back into text. The parser writes into a record the caller owns,
 * so the tests put known values in it first and then look at which were overwritten and which
 * survived. Chinese text goes through ToAnsi before it is parsed, while the reply is built as a
 * QString and needs that conversion before it can be read again.
 */
#include "ConfigTestFiles.h"
#include "config/ConfigXml.h"

TEST(StepMessage, FillsOnlyTheFieldsTheCommandNames)
{
    StepRecord step;
    step.valueSend = "kept";
    step.statusCode = "1";
    ASSERT_TRUE(CConfigXml::ParseStepMessage(
        ToAnsi(U("<Anything><CommandStr>读取</CommandStr><region>Config</region>"
                 "<statusCode>9</statusCode><targetObject></targetObject>"
                 "<region>second</region></Anything>")),
        step));
    EXPECT_EQ(step.CommandStr, U("读取"));
    // The command holds two region elements and the first one counts: Config is taken and "second"
    // is ignored.
    EXPECT_EQ(step.region, QString("Config"));
    EXPECT_TRUE(step.targetObject.isEmpty());
    EXPECT_EQ(step.valueSend, QString("kept"));
    EXPECT_EQ(step.statusCode, QString("1"));  // never read from a command
}

TEST(StepMessage, ToleratesErrorsAfterTheRootButNeedsARoot)
{
    StepRecord step;
    // The input stops inside region and never closes Step, yet CommandStr was complete by then and
    // is still taken.
    EXPECT_TRUE(CConfigXml::ParseStepMessage("<Step><CommandStr>Wait</CommandStr><region>", step));
    EXPECT_EQ(step.CommandStr, QString("Wait"));

    step.CommandStr = "unchanged";
    std::string deep;
    // Builds 5000 nested open tags, which must come back as an ordinary false and not exhaust the
    // stack.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (const std::string& bad : {std::string(), std::string("no xml here"), std::string("<"),
                                   std::string("\x01\x02\x03"), deep}) {
        EXPECT_FALSE(CConfigXml::ParseStepMessage(bad, step)) << bad.substr(0, 20);
        // A refused message must leave the caller's record as it was, so nothing may be stored
        // before a root is found.
        EXPECT_EQ(step.CommandStr, QString("unchanged"));
    }
}

TEST(StepMessage, ReplyHasTheFixedLayoutAndRoundTrips)
{
    StepRecord step;
    step.CommandStr = "Read";
    step.modelName = U("型号 <A> & B");
    step.statusCode = "1";
    QString text;
    ASSERT_TRUE(CConfigXml::BuildStepReply(text, step));
    EXPECT_EQ(text, U("<Step>\n"
                      "    <CommandStr>Read</CommandStr>\n"
                      "    <nameOfModel>型号 &lt;A&gt; &amp; B</nameOfModel>\n"
                      "    <region></region>\n"
                      "    <actionCommand></actionCommand>\n"
                      "    <targetObject></targetObject>\n"
                      "    <valueRecv></valueRecv>\n"
                      "    <valueSend></valueSend>\n"
                      "    <statusCode>1</statusCode>\n"
                      "    <timeStamp></timeStamp>\n"
                      "</Step>\n"));
    StepRecord back;
    ASSERT_TRUE(CConfigXml::ParseStepMessage(ToAnsi(text), back));
    EXPECT_EQ(back.CommandStr, QString("Read"));
    EXPECT_TRUE(back.modelName.isEmpty());  // the reply names it "nameOfModel"
}
