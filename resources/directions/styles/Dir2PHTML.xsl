<?xml version="1.0" encoding="UTF-8"?>
<!-- The directions XML as one self-contained page, with a table for each route. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:d="urn:kovu:travexor:directions"
                exclude-result-prefixes="d">
  <xsl:import href="DirStrings.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="yes" doctype-system="about:legacy-compat"/>

  <xsl:template match="/">
    <html>
      <head>
        <title><xsl:value-of select="d:DIRECTIONS/d:ROUTE[1]/@name"/></title>
        <style>
          body { font-family: sans-serif; max-width: 48em; margin: 2em auto; padding: 0 1em; }
          table { border-collapse: collapse; width: 100%; }
          td { padding: 0.4em 0.6em; border-bottom: 1px solid #ddd; vertical-align: top; }
          .number, .measures { color: #555; text-align: right; white-space: nowrap; }
          .note { color: #555; font-size: 90%; }
          .depart .instruction, .stop .instruction, .summary { font-weight: bold; }
        </style>
      </head>
      <body><xsl:apply-templates select="d:DIRECTIONS/d:ROUTE"/></body>
    </html>
  </xsl:template>

  <xsl:template match="d:ROUTE">
    <h1><xsl:value-of select="@name"/></h1>
    <table><xsl:apply-templates select="d:PATH/d:DIRECTION"/></table>
    <xsl:for-each select="d:DIRECTION/d:STRINGS/d:STRING[@style = 'normal' or @style = 'summary']">
      <p class="summary"><xsl:value-of select="@text"/></p>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="d:DIRECTION">
    <tr class="{@maneuvertype}">
      <td class="number"><xsl:value-of select="@id"/>.</td>
      <td>
        <div class="instruction"><xsl:apply-templates select="." mode="instruction"/></div>
        <xsl:apply-templates select="." mode="notes"/>
      </td>
      <td class="measures"><xsl:apply-templates select="." mode="measures"/></td>
    </tr>
  </xsl:template>

  <xsl:template match="d:STRING" mode="note">
    <div class="note"><xsl:value-of select="@text"/></div>
  </xsl:template>
</xsl:stylesheet>
